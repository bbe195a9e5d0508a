// SPDX-License-Identifier: GPL-3.0-or-later
// A second process for the platform tests:
//   single-instance ARGS...  claims the player's bus name the way a launch
//                            does and exits with the role it got (10
//                            primary, 11 forwarded, 12 standalone, 13
//                            unanswered);
//   crash FOLDER SECRET HOW  starts the crash reporter and crashes (HOW:
//                            segv or abort).
#include "platform/CrashReporter.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("single-instance")) {
        kavio::SingleInstance instance;
        return 10 + static_cast<int>(instance.claim(args.mid(1), QDir::currentPath()));
    }
    if (args.value(0) == QLatin1String("crash") && args.size() == 4) {
        kavio::CrashReporter reporter({args[1], {}, args[2].toLatin1(), QStringLiteral("9.8.7")});
        if (!reporter.start())
            return 3;
        if (args[3] == QLatin1String("abort"))
            std::abort();
        std::raise(SIGSEGV);
        return 4;
    }
    return 2;
}
