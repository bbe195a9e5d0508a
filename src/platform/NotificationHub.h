// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace kavio {

// The application's named notifications ("sharedValueChanged",
// "pluginPreferencesUpdated", ...), each with an optional payload.
//
// `post` may be called from any thread; observers are always called on the
// main thread: at once when posted there, otherwise from the main event
// loop, in the order posted. Observers connect to `notified` (every name)
// or to the signal named after a notification.
class NotificationHub : public QObject {
    Q_OBJECT
public:
    static inline const QString sharedValueChangedName = QStringLiteral("sharedValueChanged");
    static inline const QString pluginPreferencesUpdatedName = QStringLiteral("pluginPreferencesUpdated");

    // The one hub of the process; made on first use, on any thread, and
    // moved to the main thread.
    static NotificationHub& instance();

    void post(const QString& name, const QVariant& payload = {});
    void postSharedValueChanged(const QVariant& payload = {}) { post(sharedValueChangedName, payload); }
    void postPluginPreferencesUpdated(const QVariant& payload = {}) { post(pluginPreferencesUpdatedName, payload); }

signals:
    void notified(const QString& name, const QVariant& payload);
    void sharedValueChanged(const QVariant& payload);
    void pluginPreferencesUpdated(const QVariant& payload);

private:
    NotificationHub();
    void deliver(const QString& name, const QVariant& payload);
};

} // namespace kavio
