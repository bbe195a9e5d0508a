// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/OutputSink.h"

#include <chrono>

namespace kavio::audio {

// The "no sound" device: frames are dropped at the pace of a monotonic
// clock (real time), N times faster, or as fast as they come (speed 0).
class NoSoundSink final : public OutputSink {
public:
    explicit NoSoundSink(uint32_t rate)
        : rate_(rate)
    {
    }
    uint32_t rate() const override { return rate_; }
    bool write(const float* stereo, int64_t frames) override;
    bool writeWords(const float* words, int64_t frames, int channels) override;
    int64_t delay() override { return 0; }
    void idle() override { running_ = false; }
    uint32_t latencyMs() const override { return 0; }
    int channels() const override { return 2; }

private:
    void pace(int64_t frames);
    uint32_t rate_;
    bool running_ = false;
    uint32_t speed_ = 1;
    std::chrono::steady_clock::time_point start_;
    int64_t written_ = 0;
};

} // namespace kavio::audio
