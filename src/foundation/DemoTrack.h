// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// Finds the demo track the build synthesises and the install copies into
// the data folder. Its place is fixed relative to the executable
// (<exe dir>/../share/kavio/demo.mp3), which holds both in the build tree
// (build/bin beside build/share) and under an install prefix; the
// executable is found from /proc/self/exe, never from the working folder.
// Any thread; never throws.
class DemoTrack {
public:
    // The absolute path of the demo track, or an empty string when it is
    // missing (or the executable's path can't be read).
    static QString path();

    // The same rule for a given executable path, so it can be checked
    // without moving the running program: the track beside it, or empty.
    static QString pathFor(const QString& executablePath);
};

} // namespace kavio
