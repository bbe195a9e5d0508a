// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// Whether the update check runs by itself at launch: the application's
// QSettings key "SUEnableAutomaticChecks", off while it was never written.
// This is the one switch the preferences show and the launch obeys; the
// settings file's checkUpdatesAutomatically is not it. Main thread.
class AutomaticUpdateChecks {
public:
    static inline const QString key = QStringLiteral("SUEnableAutomaticChecks");

    static bool enabled();
    static void setEnabled(bool on);

    AutomaticUpdateChecks() = delete;
};

} // namespace kavio
