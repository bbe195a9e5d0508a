// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotificationHub.h"

#include "platform/DispatchQueue.h"

#include <QCoreApplication>
#include <QThread>

namespace kavio {

// Turns named notifications into Qt signals on the main thread, whichever thread posts them.
// post() delivers directly when already there and otherwise queues the delivery.
NotificationHub::NotificationHub()
{
    if (auto* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

NotificationHub& NotificationHub::instance()
{
    // Leaked on purpose: observers may post while statics are destroyed.
    static NotificationHub* hub = new NotificationHub;
    return *hub;
}

void NotificationHub::post(const QString& name, const QVariant& payload)
{
    if (DispatchQueue::main().isCurrent()) {
        deliver(name, payload);
        return;
    }
    // Captured by value, as the caller's references may be gone when this runs.
    DispatchQueue::main().async([this, name, payload] { deliver(name, payload); });
}

void NotificationHub::deliver(const QString& name, const QVariant& payload)
{
    // The general signal goes first; names without their own signal end here.
    emit notified(name, payload);
    if (name == sharedValueChangedName)
        emit sharedValueChanged(payload);
    else if (name == pluginPreferencesUpdatedName)
        emit pluginPreferencesUpdated(payload);
}

} // namespace kavio
