// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DisplayCheck.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kavio {

namespace {

// The value of one of Qt's own options ("-platform NAME", "--platform=NAME",
// "-platform=NAME"), as Qt reads them before the program's files.
QString qtOption(const QStringList& arguments, const QString& name)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // A bare "--" ends the options, so nothing after it is searched, even if it looks like the
        // option.
        if (a == QLatin1String("--"))
            break;
        for (const QString& form : {QLatin1Char('-') + name, QStringLiteral("--") + name}) {
            // The separate form needs a word after it; as the last argument, "-platform" yields
            // nothing here.
            if (a == form && i + 1 < arguments.size())
                return arguments.at(i + 1);
            // The "=" is part of the comparison, so "-platformtheme=x" doesn't count as
            // "platform". For "-platform=xcb" the form has 9 characters and mid(10) gives "xcb".
            if (a.startsWith(form + QLatin1Char('=')))
                return a.mid(form.size() + 1);
        }
    }
    return {};
}

// An unset variable reads as an empty string, just like one set to nothing, so the callers need
// only isEmpty().
QString environment(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

} // namespace

QString DisplayCheck::problem(const QStringList& arguments)
{
    QString platform = qtOption(arguments, QStringLiteral("platform"));
    if (platform.isEmpty())
        platform = environment("QT_QPA_PLATFORM");
    // "xcb:option" and "wayland;xcb" (the first that works) name the
    // platform plug-ins Qt tries, in order.
    const QString first = platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    if (first.startsWith(QLatin1String("wayland"))) {
        if (!environment("WAYLAND_DISPLAY").isEmpty())
            return {};
        return QStringLiteral("WAYLAND_DISPLAY is not set");
    }
    // An empty name falls through to the X11 check together with "xcb"; "offscreen", for example,
    // ends here without a problem.
    if (!first.isEmpty() && first != QLatin1String("xcb"))
        return {};
    QString display = qtOption(arguments, QStringLiteral("display"));
    if (display.isEmpty())
        display = environment("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error state must be asked for, not
    // null. The disconnect below is needed in both cases, since it also frees a failed connection.
    const bool reached = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (reached)
        return {};
    return QStringLiteral("the X display %1 can't be reached").arg(display);
}

QString DisplayCheck::explanation(const QString& problem)
{
    return QStringLiteral("Kavio needs an X11 or Wayland display to show its windows (%1); start it in a desktop "
                          "session")
        .arg(problem);
}

} // namespace kavio
