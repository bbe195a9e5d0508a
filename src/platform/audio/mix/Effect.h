// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kavio::audio {

// An effect on a channel's float frames. process runs on the rendering
// thread; getParameters/setParameters on callers' threads. The channel
// holds its effect lock around each call, so implementations need none.
class Effect {
public:
    virtual ~Effect() = default;
    virtual uint32_t type() const = 0;
    // Processes `frames` interleaved frames of `channels` channels in place.
    virtual void process(float* data, int64_t frames, int channels) = 0;
    // Whether process() would now leave every sample as it is (a flat band,
    // a gain of 1 that no ramp moves).
    virtual bool identity() const { return false; }
    virtual void getParameters(void* params) const = 0;
    // False when the values are unusable (NaN); clamps the others.
    virtual bool setParameters(const void* params) = 0;
};

} // namespace kavio::audio
