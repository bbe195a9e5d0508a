// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/output/OutputSink.h"
#include "platform/audio/output/VirtualClock.h"

namespace kavio::audio {

// The "no sound" device: frames are dropped at the pace of its clock. It
// takes every format exactly as asked.
class NoSoundSink final : public OutputSink {
public:
    explicit NoSoundSink(const OutputFormat& format)
        : format_(format)
        , clock_(format.rate)
    {
    }
    const OutputFormat& format() const override { return format_; }
    bool write(const void* frames, int64_t count) override;
    bool drain() override { return true; }
    bool pause(bool paused) override;
    int64_t delay() override { return 0; }
    void idle() override { clock_.restart(); }
    uint32_t latencyMs() const override { return 0; }
    bool virtualClock() const override { return true; }

private:
    OutputFormat format_;
    VirtualClock clock_;
};

} // namespace kavio::audio
