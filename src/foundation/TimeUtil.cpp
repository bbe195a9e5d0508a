// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/TimeUtil.h"

namespace kavio {

// Splits a count of seconds into clock fields by division and remainder: 3725 gives "01:02:05"
// with hours and "62:05" without.
QString TimeUtil::format(int seconds, bool hidden, bool withHours, bool isShort)
{
    if (hidden)
        return {};
    const int s = seconds;
    if (withHours) {
        // Both bounds are exclusive, so 3600 already shows "01:00:00".
        if (isShort && s > -3600 && s < 3600)
            return QString::asprintf("%02d:%02d", (s % 3600) / 60, s % 60);
        return QString::asprintf("%02d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
    }
    return QString::asprintf("%02d:%02d", s / 60, s % 60);
}

} // namespace kavio
