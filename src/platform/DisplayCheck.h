// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// Whether the windows have a display to go to, asked before the application
// object is made: Qt ends a program whose display it can't reach with
// abort() and "Reinstalling the application may fix this problem", which
// tells a user nothing. The platform is Qt's choice (its -platform option,
// else QT_QPA_PLATFORM, else X11); for X11 the display (its -display
// option, else DISPLAY) is connected to and let go again, for Wayland its
// socket must be named. Other platforms (offscreen, vnc, ...) are Qt's
// business and pass. Main thread, before QApplication.
class DisplayCheck {
public:
    // Empty when there is a display, else why not ("DISPLAY is not set").
    // `arguments` are the program's, without its name.
    static QString problem(const QStringList& arguments);

    // The words the program ends with when problem() found one.
    static QString explanation(const QString& problem);
};

} // namespace kavio
