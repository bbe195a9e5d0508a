// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/log/Logger.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

namespace kavio {

// Tells the user, once per run, that the settings, the equalizer presets or
// the play queue could not be saved (a full disk, a folder that can't be
// written): one desktop notification naming what failed and the first
// reason, sent when the quit's saves are done, since the windows are going
// by then. Without a notification server the notice is only logged. Main
// thread.
class SaveFailureNotice {
public:
    enum class What { settings, presets, queue };

    explicit SaveFailureNotice(QDBusConnection bus = QDBusConnection::sessionBus());

    // Notes a save that failed, and why.
    void add(What what, const QString& reason);
    bool empty() const { return whats_.isEmpty(); }

    // Sends the notice for what was added, unless one was sent this run.
    // Returns whether it sent one (also when only the log got it).
    bool send();
    bool sent() const { return sent_; }

    // The notice's text: what failed ("the settings and the play queue")
    // and the reason.
    QString text() const;

private:
    QDBusConnection bus_;
    QStringList whats_;
    QString reason_;
    bool sent_ = false;
    Logger log_{"SaveFailureNotice"};
};

} // namespace kavio
