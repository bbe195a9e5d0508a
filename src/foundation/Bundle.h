// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// The program's name and version strings, fixed at build time.
// Any thread; never fails.
class Bundle {
public:
    // The name every folder of the program is named with: "Kavio".
    static QString executableName();
    // The version shown to the user ("0.1.0").
    static QString shortVersion();
    // The build number.
    static QString buildVersion();
};

} // namespace kavio
