// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

namespace kavio::audio {

// The pace of an output without a device clock (the no-sound device, the
// capture file): frames are taken at `rate` by a monotonic clock (real
// time), N times faster, or as fast as they come (speed 0), as
// KA_CONFIG_NOSOUND_SPEED says. One thread.
class VirtualClock {
public:
    explicit VirtualClock(uint32_t rate)
        : rate_(rate)
    {
    }
    // Waits until `frames` more frames are due.
    void take(int64_t frames);
    // The next frames start a new run (after an idle spell or a pause).
    void restart() { running_ = false; }

private:
    uint32_t rate_;
    bool running_ = false;
    uint32_t speed_ = 1;
    std::chrono::steady_clock::time_point start_;
    int64_t taken_ = 0;
};

} // namespace kavio::audio
