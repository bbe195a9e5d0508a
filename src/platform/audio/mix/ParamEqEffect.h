// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/mix/Effect.h"
#include "platform/audio/base/KavioAudioTypes.h"

#include <array>

namespace kavio::audio {

// One parametric band: a peaking biquad (the audio-EQ cookbook's form)
// whose gain at the centre frequency is exactly the band's gain.
class ParamEqEffect final : public Effect {
public:
    explicit ParamEqEffect(uint32_t rate);
    uint32_t type() const override { return KA_FX_PARAMEQ; }
    void process(float* data, int64_t frames, int channels) override;
    bool identity() const override { return flat_; }
    void getParameters(void* params) const override;
    bool setParameters(const void* params) override;

    // Runs several bands in sequence over the same data in one pass (the
    // same result as running them one after the other, but the bands'
    // recurrences overlap in the processor).
    static void processChain(ParamEqEffect* const* bands, int count, float* data, int64_t frames, int channels);

    static constexpr float kMinGain = -15.0f;
    static constexpr float kMaxGain = 15.0f;
    static constexpr float kMinBandwidth = 1.0f;
    static constexpr float kMaxBandwidth = 36.0f;
    static constexpr float kMinCenter = 20.0f;
    static constexpr float kMaxCenterRatio = 0.45f; // of the sample rate

private:
    void computeCoefficients();
    uint32_t rate_;
    KA_PARAMEQ params_{};
    bool flat_ = true;
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    struct State {
        float z1 = 0, z2 = 0;
    };
    std::array<State, 8> state_{};
};

} // namespace kavio::audio
