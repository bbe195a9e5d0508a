// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/types.h>

namespace kavio::test {

// A private session bus (dbus-daemon) for the whole test program, made on
// first use and set as DBUS_SESSION_BUS_ADDRESS; call it before the session
// bus is first used (Qt keeps the first connection it makes). Ended when
// the program exits.
class PrivateBus {
public:
    static PrivateBus& instance()
    {
        static PrivateBus bus;
        return bus;
    }
    bool ok() const { return !address.isEmpty(); }
    QString address;

private:
    PrivateBus()
    {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(10000))
            return;
        const QList<QByteArray> lines = daemon.readAllStandardOutput().trimmed().split('\n');
        if (lines.size() < 2)
            return;
        address = QString::fromUtf8(lines[0].trimmed());
        pid_ = static_cast<pid_t>(lines[1].trimmed().toLongLong());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~PrivateBus()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    pid_t pid_ = 0;
};

} // namespace kavio::test
