// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/VolumeEffect.h"

#include <algorithm>
#include <cmath>

namespace kavio::audio {

namespace {
// Multiplies samples by a level that ramps frame by frame to a target and then holds. Setting
// parameters clamps them and restarts the ramp; processing counts the frames played, so a ramp
// carries on across blocks of any size.
constexpr float kMaxLevel = 10.0f;

double levelAt(double from, double to, double t, uint32_t curve)
{
    // A ratio needs both ends above zero, so a fade to or from silence stays linear. From 1 to
    // 0.01, half way is 0.1 on this curve and 0.505 on the linear one.
    if (curve == 1 && from > 0 && to > 0)
        return from * std::pow(to / from, t); // straight in dB
    return from + (to - from) * t;
}
} // namespace

void VolumeEffect::restartRamp()
{
    // Starting from the level reached keeps a ramp that replaces another from jumping.
    start_ = current_;
    rampDone_ = 0;
    rampFrames_ = static_cast<int64_t>(std::llround(static_cast<double>(time_) * rate_));
    if (rampFrames_ <= 0) {
        current_ = target_;
        rampFrames_ = 0;
    }
}

void VolumeEffect::process(float* data, int64_t frames, int channels)
{
    int64_t f = 0;
    for (; f < frames && rampDone_ < rampFrames_; ++f) {
        // Counted before the level is taken: four frames from 1 to 0 play at 0.75, 0.5, 0.25 and
        // 0.
        ++rampDone_;
        const float level = static_cast<float>(
            levelAt(start_, target_, static_cast<double>(rampDone_) / static_cast<double>(rampFrames_), curve_));
        // The last frame stores the exact target, so rounding in the curve can't keep identity()
        // from seeing 1.0.
        current_ = rampDone_ >= rampFrames_ ? target_ : level;
        float* frame = data + f * channels;
        for (int c = 0; c < channels; ++c)
            frame[c] *= level;
    }
    // Past the ramp the level is constant: one multiply per sample, none at unity.
    const float level = current_;
    if (f == frames || level == 1.0f)
        return;
    float* rest = data + f * channels;
    const int64_t samples = (frames - f) * channels;
    for (int64_t i = 0; i < samples; ++i)
        rest[i] *= level;
}

void VolumeEffect::getParameters(void* params) const
{
    auto* p = static_cast<KA_FX_VOLUME_PARAM*>(params);
    p->fTarget = target_;
    p->fCurrent = current_;
    p->fTime = time_;
    p->lCurve = curve_;
}

bool VolumeEffect::setParameters(const void* params)
{
    const auto* p = static_cast<const KA_FX_VOLUME_PARAM*>(params);
    // Checked before any member changes, so a refused call leaves the running ramp alone.
    if (std::isnan(p->fTarget) || std::isnan(p->fCurrent) || std::isnan(p->fTime))
        return false;
    target_ = std::clamp(p->fTarget, 0.0f, kMaxLevel);
    // A negative current level means keep the one reached.
    if (p->fCurrent >= 0)
        current_ = std::clamp(p->fCurrent, 0.0f, kMaxLevel);
    time_ = std::clamp(p->fTime, 0.0f, 3600.0f);
    curve_ = p->lCurve == 1 ? 1 : 0;
    restartRamp();
    return true;
}

} // namespace kavio::audio
