// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/mix/SampleTap.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace kavio::audio {

// Where a played channel is: the frames rendered (absolute in the file),
// how many of them were not heard yet and the tap of the most recent ones.
// The lag is what the output said at its last block, as of then; while the
// channel plays it shrinks at the device's pace, never below its floor
// (what was not yet handed to the device). Rendering moves the frames, the
// tap and the lag forward in one step, so a reader of the position or the
// tap never sees new frames without their lag. Any thread.
class AudiblePosition {
public:
    AudiblePosition(int channels, int64_t tapFrames);

    // Frames rendered so far; moves only by rendering and restart().
    int64_t rendered() const { return rendered_.load(); }
    // `count` frames rendered from rendered() on: into the tap, and not
    // heard yet.
    void advance(const float* frames, int64_t count);
    // The same for a channel nobody hears (a decoding channel): no tap, no lag.
    void advanceUnheard(int64_t count) { rendered_ += count; }
    // Rendering goes on from `frame` (a seek): nothing waits to be heard.
    void restart(int64_t frame);
    // Rendering goes on from `frame`, before rendered() (what the device
    // dropped is rendered again): the frames after it leave the tap and
    // the lag, so the frame heard and the tap read stay where they were.
    void rewind(int64_t frame);
    // The frame of the last restart (0 before any): what the device holds
    // from before it is not to be heard, so heard() never reads less.
    int64_t start() const { return start_.load(); }

    // The output's word after a block: `lag` frames not heard yet, `floor`
    // of them not even handed to the device; the device plays
    // `framesPerSecond` of them a second (0: it doesn't say) from `at`, when
    // the lag was true (default: now).
    void setLag(int64_t lag, int64_t floor = 0, double framesPerSecond = 0,
                std::chrono::steady_clock::time_point at = {});
    // Frames rendered but not heard; `playing`: the device plays on.
    int64_t lag(bool playing) const;
    // Frames rendered but not yet handed to the device (the lag's floor).
    int64_t unsent() const;
    // The frame heard now (rendered() - lag, at least start()). It never
    // goes back between two restarts: a device that tells a little more
    // held than the time since its last word would say (its pointer moves a
    // period at a time, a rewind took back frames thought heard) makes the
    // position wait for it, not jump back.
    int64_t heard(bool playing) const;

    // Calls `read(tap, lag)` with the tap and the lag of one moment.
    template <typename Read>
    auto atHeard(bool playing, Read read) const
    {
        std::lock_guard lock(mutex_);
        return read(tap_, lagLocked(playing));
    }
    void clearTap() { tap_.clear(); }
    // The tap holds `frames` from now on (the newest it holds kept).
    void fitTap(int64_t frames);

private:
    int64_t lagLocked(bool playing) const;

    std::atomic<int64_t> rendered_{0};
    std::atomic<int64_t> start_{0};
    mutable std::mutex mutex_;
    SampleTap tap_;
    int64_t lag_ = 0;
    int64_t floor_ = 0;
    double rate_ = 0;
    std::chrono::steady_clock::time_point stamp_{};
    mutable int64_t lastHeard_ = 0; // the frame heard() last told
};

} // namespace kavio::audio
