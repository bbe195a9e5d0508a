// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/output/VirtualClock.h"

#include "platform/audio/base/AudioConfig.h"

#include <thread>

namespace kavio::audio {

// Paces frames against the start of a run: each call adds to the run's total and sleeps until that
// total is due, so a late wake-up shortens the next wait instead of adding up.
void VirtualClock::take(int64_t frames)
{
    const uint32_t speed = AudioConfig::instance().noSoundSpeed.load();
    // A changed speed starts a new run, because the frames counted so far were paced at the old
    // speed and would give a wrong due time at the new one.
    if (!running_ || speed != speed_) {
        running_ = true;
        speed_ = speed;
        start_ = std::chrono::steady_clock::now();
        taken_ = 0;
    }
    taken_ += frames;
    // Speed 0 never waits, and must leave before the division below.
    if (speed_ == 0)
        return;
    // Reckoned from the whole run, not from this call: at a rate of 48000 and speed 2, a total of
    // 96000 frames is due 1 second after start_.
    const double seconds = static_cast<double>(taken_) / (static_cast<double>(rate_) * speed_);
    std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds)));
}

} // namespace kavio::audio
