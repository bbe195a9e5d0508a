// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

class TimeUtil {
public:
    // A duration as the player shows it. hidden: "". withHours: "MM:SS"
    // when isShort and under an hour either way, else "HH:MM:SS". Without
    // hours: "MM:SS" with the minutes unbounded (3600 s: "60:00"). Each
    // field is printf's "%02d" of a truncating division, so negative values
    // keep their signs ("-1:-5"). Pure; any thread.
    static QString format(int seconds, bool hidden, bool withHours, bool isShort);
};

} // namespace kavio
