// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/mix/Effect.h"
#include "platform/audio/base/KavioAudioTypes.h"

namespace kavio::audio {

// A gain that moves from its current level to a target over a time, along
// a linear (or dB-linear) curve, counted in the channel's own frames.
class VolumeEffect final : public Effect {
public:
    explicit VolumeEffect(uint32_t rate)
        : rate_(rate)
    {
    }
    uint32_t type() const override { return KA_FX_VOLUME; }
    void process(float* data, int64_t frames, int channels) override;
    bool identity() const override { return rampDone_ >= rampFrames_ && current_ == 1.0f; }
    void getParameters(void* params) const override;
    bool setParameters(const void* params) override;

private:
    void restartRamp();
    uint32_t rate_;
    float target_ = 1.0f;
    float current_ = 1.0f;
    float time_ = 0.0f;
    uint32_t curve_ = 0;
    double start_ = 1.0; // level where the ramp began
    int64_t rampFrames_ = 0; // length of the ramp
    int64_t rampDone_ = 0; // frames of it played
};

} // namespace kavio::audio
