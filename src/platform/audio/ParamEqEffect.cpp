#include "platform/audio/ParamEqEffect.h"

#include <algorithm>
#include <cmath>

namespace kavio::audio {

ParamEqEffect::ParamEqEffect(uint32_t rate) : rate_(rate ? rate : 44100)
{
    params_.fCenter = std::min(1000.0f, kMaxCenterRatio * static_cast<float>(rate_));
    params_.fBandwidth = 12.0f;
    params_.fGain = 0.0f;
    computeCoefficients();
}

void ParamEqEffect::computeCoefficients()
{
    flat_ = params_.fGain == 0.0f;
    const double w0 = 2.0 * M_PI * params_.fCenter / rate_;
    const double octaves = params_.fBandwidth / 12.0;
    const double A = std::pow(10.0, params_.fGain / 40.0);
    const double sinw = std::sin(w0);
    const double alpha = sinw * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sinw);
    const double a0 = 1.0 + alpha / A;
    b0_ = (1.0 + alpha * A) / a0;
    b1_ = (-2.0 * std::cos(w0)) / a0;
    b2_ = (1.0 - alpha * A) / a0;
    a1_ = b1_;
    a2_ = (1.0 - alpha / A) / a0;
}

void ParamEqEffect::process(float* data, int64_t frames, int channels)
{
    if (flat_) {
        // Keep the history moving so a later gain change starts cleanly.
        for (int c = 0; c < std::min(channels, 8); ++c) {
            State& s = state_[c];
            if (frames >= 2) {
                s.x2 = s.y2 = data[(frames - 2) * channels + c];
                s.x1 = s.y1 = data[(frames - 1) * channels + c];
            }
        }
        return;
    }
    for (int c = 0; c < std::min(channels, 8); ++c) {
        State s = state_[c];
        for (int64_t f = 0; f < frames; ++f) {
            float& v = data[f * channels + c];
            const double x = v;
            const double y = b0_ * x + b1_ * s.x1 + b2_ * s.x2 - a1_ * s.y1 - a2_ * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            v = static_cast<float>(y);
        }
        if (!std::isfinite(s.y1) || !std::isfinite(s.y2))
            s = State{};  // never let one bad value ring forever
        state_[c] = s;
    }
}

void ParamEqEffect::getParameters(void* params) const { *static_cast<KA_PARAMEQ*>(params) = params_; }

bool ParamEqEffect::setParameters(const void* params)
{
    const auto* p = static_cast<const KA_PARAMEQ*>(params);
    if (std::isnan(p->fCenter) || std::isnan(p->fBandwidth) || std::isnan(p->fGain))
        return false;
    const float maxCenter = kMaxCenterRatio * static_cast<float>(rate_);
    params_.fCenter = std::clamp(p->fCenter, std::min(kMinCenter, maxCenter), maxCenter);
    params_.fBandwidth = std::clamp(p->fBandwidth, kMinBandwidth, kMaxBandwidth);
    params_.fGain = std::clamp(p->fGain, kMinGain, kMaxGain);
    computeCoefficients();
    return true;
}

} // namespace kavio::audio
