/*
 * Applies a peaking equaliser band to interleaved float samples in place. Setting parameters
 * clamps them and recomputes the biquad coefficients, which process() then uses together with a
 * two-value history per channel that carries over from block to block. Several bands on stereo
 * audio can run through processChain(), which passes each frame through all of them in one sweep
 * and stores their histories back. No lock is taken here, so parameters must not change while a
 * block is being processed.
 */
#include "platform/audio/ParamEqEffect.h"

#include <algorithm>
#include <cmath>

namespace kavio::audio {

// A rate of 0 becomes 44100, as the coefficients divide by it. The 1000 Hz start is lowered for
// very low rates to stay under the permitted centre.
ParamEqEffect::ParamEqEffect(uint32_t rate) : rate_(rate ? rate : 44100)
{
    params_.fCenter = std::min(1000.0f, kMaxCenterRatio * static_cast<float>(rate_));
    params_.fBandwidth = 12.0f;
    params_.fGain = 0.0f;
    computeCoefficients();
}

// The gain at the centre is A squared: for +6 dB, A is about 1.41 and the centre is raised about 2
// times. Bandwidth is given in semitones, so 12 means one octave. Everything is divided by a0,
// which lets the filter loops leave that factor out.
void ParamEqEffect::computeCoefficients()
{
    flat_ = params_.fGain == 0.0f;
    const double w0 = 2.0 * M_PI * params_.fCenter / rate_;
    const double octaves = params_.fBandwidth / 12.0;
    const double A = std::pow(10.0, params_.fGain / 40.0);
    const double sinw = std::sin(w0);
    // Divides by sin(w0), so the centre must stay above 0 and below half the rate; the clamping in
    // setParameters() and the constructor sees to that.
    const double alpha = sinw * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sinw);
    const double a0 = 1.0 + alpha / A;
    b0_ = static_cast<float>((1.0 + alpha * A) / a0);
    b1_ = static_cast<float>((-2.0 * std::cos(w0)) / a0);
    b2_ = static_cast<float>((1.0 - alpha * A) / a0);
    a1_ = b1_;
    a2_ = static_cast<float>((1.0 - alpha / A) / a0);
}

void ParamEqEffect::process(float* data, int64_t frames, int channels)
{
    if (flat_) {
        // Keep the history moving so a later gain change starts cleanly.
        for (int c = 0; c < std::min(channels, 8); ++c) {
            // At 0 dB the b and a coefficients are equal, output equals input and the history
            // settles at zero, so clearing it matches what running the filter would reach.
            State& s = state_[c];
            s.z1 = s.z2 = 0.0f;
        }
        return;
    }
    const float b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
    if (channels == 2) {
        // Transposed direct form II, both channels in one pass.
        float l1 = state_[0].z1, l2 = state_[0].z2, r1 = state_[1].z1, r2 = state_[1].z2;
        for (int64_t f = 0; f < frames; ++f) {
            const float xl = data[2 * f], xr = data[2 * f + 1];
            const float yl = b0 * xl + l1;
            const float yr = b0 * xr + r1;
            // Takes the old l2, so it must be computed before l2 is overwritten below.
            l1 = b1 * xl - a1 * yl + l2;
            r1 = b1 * xr - a1 * yr + r2;
            l2 = b2 * xl - a2 * yl;
            r2 = b2 * xr - a2 * yr;
            data[2 * f] = yl;
            data[2 * f + 1] = yr;
        }
        state_[0] = {l1, l2};
        state_[1] = {r1, r2};
    } else {
        // Channels beyond the eighth pass through unfiltered.
        for (int c = 0; c < std::min(channels, 8); ++c) {
            float z1 = state_[c].z1, z2 = state_[c].z2;
            for (int64_t f = 0; f < frames; ++f) {
                float& v = data[f * channels + c];
                const float x = v;
                const float y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                v = y;
            }
            state_[c] = {z1, z2};
        }
    }
    for (int c = 0; c < std::min(channels, 8); ++c)
        if (!std::isfinite(state_[c].z1) || !std::isfinite(state_[c].z2))
            state_[c] = State{};  // never let one bad value ring forever
}

// Gives stereo bands a shared pass over the data. Bands that are flat, don't fit in the table or
// meet another channel count go through process() at once, so a 17th active band is applied before
// the 16 collected ones.
void ParamEqEffect::processChain(ParamEqEffect* const* bands, int count, float* data, int64_t frames, int channels)
{
    constexpr int kMax = 16;
    ParamEqEffect* active[kMax];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (bands[i]->flat_ || n == kMax || channels != 2)
            bands[i]->process(data, frames, channels);  // flat bands only reset; others run alone
        else
            active[n++] = bands[i];
    }
    if (n == 0)
        return;
    if (n == 1) {
        active[0]->process(data, frames, channels);
        return;
    }
    float c[kMax][5];
    float z[kMax][4];  // l1, l2, r1, r2
    for (int k = 0; k < n; ++k) {
        const ParamEqEffect& b = *active[k];
        c[k][0] = b.b0_;
        c[k][1] = b.b1_;
        c[k][2] = b.b2_;
        c[k][3] = b.a1_;
        c[k][4] = b.a2_;
        z[k][0] = b.state_[0].z1;
        z[k][1] = b.state_[0].z2;
        z[k][2] = b.state_[1].z1;
        z[k][3] = b.state_[1].z2;
    }
    for (int64_t f = 0; f < frames; ++f) {
        float xl = data[2 * f], xr = data[2 * f + 1];
        // Each band's output is the next band's input, in the order collected.
        for (int k = 0; k < n; ++k) {
            const float yl = c[k][0] * xl + z[k][0];
            const float yr = c[k][0] * xr + z[k][2];
            z[k][0] = c[k][1] * xl - c[k][3] * yl + z[k][1];
            z[k][2] = c[k][1] * xr - c[k][3] * yr + z[k][3];
            z[k][1] = c[k][2] * xl - c[k][4] * yl;
            z[k][3] = c[k][2] * xr - c[k][4] * yr;
            xl = yl;
            xr = yr;
        }
        data[2 * f] = xl;
        data[2 * f + 1] = xr;
    }
    // Without this the next block would start from stale history and click.
    for (int k = 0; k < n; ++k) {
        ParamEqEffect& b = *active[k];
        b.state_[0] = {z[k][0], z[k][1]};
        b.state_[1] = {z[k][2], z[k][3]};
        for (int ch = 0; ch < 2; ++ch)
            if (!std::isfinite(b.state_[ch].z1) || !std::isfinite(b.state_[ch].z2))
                b.state_[ch] = State{};
    }
}

void ParamEqEffect::getParameters(void* params) const { *static_cast<KA_PARAMEQ*>(params) = params_; }

// NaN is refused before anything changes, because std::clamp would let it through into the
// coefficients; infinities are clamped. The history is kept, so playback continues across the
// change.
bool ParamEqEffect::setParameters(const void* params)
{
    const auto* p = static_cast<const KA_PARAMEQ*>(params);
    if (std::isnan(p->fCenter) || std::isnan(p->fBandwidth) || std::isnan(p->fGain))
        return false;
    const float maxCenter = kMaxCenterRatio * static_cast<float>(rate_);
    // The lower bound is reduced too, since std::clamp needs it no higher than the upper: at a
    // rate of 40 Hz the upper bound is 18, below the usual minimum of 20.
    params_.fCenter = std::clamp(p->fCenter, std::min(kMinCenter, maxCenter), maxCenter);
    params_.fBandwidth = std::clamp(p->fBandwidth, kMinBandwidth, kMaxBandwidth);
    params_.fGain = std::clamp(p->fGain, kMinGain, kMaxGain);
    computeCoefficients();
    return true;
}

} // namespace kavio::audio
