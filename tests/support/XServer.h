// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

#include <string>

#include <unistd.h>

namespace kavio::test {

// A real X server (Xvfb) on a display of its own choosing, for as long as
// the object lives. display() is empty when it could not be started.
class XServer {
public:
    explicit XServer(const QString& screen = QStringLiteral("64x64x24"))
    {
        if (::pipe(fds_) != 0)
            return;
        process_.setProgram(QStringLiteral("Xvfb"));
        process_.setArguments({"-displayfd", QString::number(fds_[1]), "-nolisten", "tcp", "-screen", "0", screen});
        process_.setChildProcessModifier([this] { ::close(fds_[0]); });
        process_.start();
        ::close(fds_[1]);
        // Xvfb writes the display number once it accepts clients.
        char buffer[16] = {};
        ssize_t n = 0;
        ssize_t got = 0;
        while (got < static_cast<ssize_t>(sizeof buffer) - 1 && (n = ::read(fds_[0], buffer + got, 1)) == 1 &&
               buffer[got] != '\n')
            ++got;
        ::close(fds_[0]);
        if (got > 0)
            display_ = ":" + std::string(buffer, static_cast<std::size_t>(got));
    }
    ~XServer()
    {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }

private:
    int fds_[2] = {-1, -1};
    QProcess process_;
    std::string display_;
};

} // namespace kavio::test
