// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// Whether the program runs from its installed place (the install prefix's
// program folder) or from elsewhere, such as a build tree. Nothing is
// ever moved; the answer only informs (the About panel, logs).
// Any thread; never fails (an unreadable executable path counts as not
// installed).
class InstallLocation {
public:
    // The running executable, links resolved (/proc/self/exe).
    static QString executablePath();
    // The folder the build installs the program into.
    static QString installedProgramFolder();
    static bool isInstalled();
    // Whether `executable` lies directly in `programFolder`, both with
    // their links resolved where they exist.
    static bool isIn(const QString& executable, const QString& programFolder);
};

} // namespace kavio
