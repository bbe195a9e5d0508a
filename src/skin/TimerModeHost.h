// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// Where the timers read and write the time-left mode (the host keeps it in
// the settings). Main thread.
class TimerModeHost {
public:
    virtual ~TimerModeHost() = default;
    virtual bool timeLeftMode() const = 0;
    virtual void setTimeLeftMode(bool on) = 0;
};

} // namespace kavio
