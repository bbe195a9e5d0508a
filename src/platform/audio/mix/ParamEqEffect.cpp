// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/ParamEqEffect.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>

namespace kavio::audio {

// Implements one peaking equalizer band as a second-order filter, and a faster way to run several
// bands over stereo. Setting parameters clamps them and recomputes the coefficients; process()
// then filters in place and carries two history values per channel from block to block.
// processChain() does the same work for many bands at once, reading and writing the same per-band
// history, so both ways can be mixed between blocks. A gain of exactly 0 marks the band flat, and
// its samples are left alone.
ParamEqEffect::ParamEqEffect(uint32_t rate)
    : rate_(rate ? rate : 44100)
{
    params_.fCenter = std::min(1000.0f, kMaxCenterRatio * static_cast<float>(rate_));
    params_.fBandwidth = 12.0f;
    params_.fGain = 0.0f;
    computeCoefficients();
}

void ParamEqEffect::computeCoefficients()
{
    flat_ = params_.fGain == 0.0f;
    if (flat_)
        state_ = {}; // a flat band may be left out: a later gain starts without old history
    const double w0 = 2.0 * M_PI * params_.fCenter / rate_;
    // Bandwidth is in semitones, so 12 gives one octave.
    const double octaves = params_.fBandwidth / 12.0;
    // Dividing by 40, not 20, makes A the square root of the linear gain, because the peak reaches
    // A * A. For 6 dB, A is about 1.413 and the peak about 1.995.
    const double A = std::pow(10.0, params_.fGain / 40.0);
    const double sinw = std::sin(w0);
    // This divides by sinw, so the centre must lie above 0 and below half the rate.
    const double alpha = sinw * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sinw);
    // Dividing the other coefficients by a0 saves process() from scaling each output.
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
            State& s = state_[c];
            s.z1 = s.z2 = 0.0f;
        }
        return;
    }
    // Local copies spare reloads: data is also float, so the compiler must otherwise assume that a
    // write there could change the members.
    const float b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
    if (channels == 2) {
        // Transposed direct form II, both channels in one pass.
        float l1 = state_[0].z1, l2 = state_[0].z2, r1 = state_[1].z1, r2 = state_[1].z2;
        for (int64_t f = 0; f < frames; ++f) {
            const float xl = data[2 * f], xr = data[2 * f + 1];
            const float yl = b0 * xl + l1;
            const float yr = b0 * xr + r1;
            // l1 needs the old l2, so l2 is updated after it.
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
            state_[c] = State{}; // never let one bad value ring forever
}

void ParamEqEffect::processChain(ParamEqEffect* const* bands, int count, float* data, int64_t frames, int channels)
{
    constexpr int kMax = 16;
    ParamEqEffect* active[kMax];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // A flat band changes no sample, so handling it ahead of the collected bands doesn't alter
        // the sound. Without two channels nothing is collected, and the bands run here in order.
        if (bands[i]->flat_ || n == kMax || channels != 2)
            bands[i]->process(data, frames, channels); // flat bands only reset; others run alone
        else
            active[n++] = bands[i];
    }
    if (n == 0)
        return;
    if (n == 1) {
        active[0]->process(data, frames, channels);
        return;
    }
#if defined(__SSE2__)
    // A wavefront: at step t band k works on frame t - k, so the bands of
    // one step don't wait on each other and run side by side in vector
    // lanes (lane 2k + channel). Lanes outside their frame range keep their
    // state. Same arithmetic, in the same order, as the plain form.
    constexpr int kVec = kMax * 2 / 4;
    // Two lanes per band, four per vector, rounded up: 3 bands need 6 lanes, so 2 vectors.
    const int vecs = (2 * n + 3) / 4;
    alignas(16) float cb0[kVec * 4], cb1[kVec * 4], cb2[kVec * 4], ca1[kVec * 4], ca2[kVec * 4], z1[kVec * 4],
        z2[kVec * 4], band[kVec * 4];
    for (int j = 0; j < vecs * 4; ++j) {
        const int k = j / 2;
        const bool real = k < n;
        const ParamEqEffect* b = real ? active[k] : nullptr;
        // With an odd number of bands two lanes are left over; these coefficients just pass their
        // input on and keep zero history.
        cb0[j] = real ? b->b0_ : 1.0f;
        cb1[j] = real ? b->b1_ : 0.0f;
        cb2[j] = real ? b->b2_ : 0.0f;
        ca1[j] = real ? b->a1_ : 0.0f;
        ca2[j] = real ? b->a2_ : 0.0f;
        z1[j] = real ? b->state_[j % 2].z1 : 0.0f;
        z2[j] = real ? b->state_[j % 2].z2 : 0.0f;
        band[j] = static_cast<float>(k);
    }
    __m128 vz1[kVec], vz2[kVec], prev[kVec];
    for (int i = 0; i < vecs; ++i) {
        vz1[i] = _mm_load_ps(z1 + 4 * i);
        vz2[i] = _mm_load_ps(z2 + 4 * i);
        prev[i] = _mm_setzero_ps();
    }
    // The last band starts n - 1 steps late, so 3 bands over 4 frames take 6 steps.
    const int64_t steps = frames + n - 1;
    const __m128 framesV = _mm_set1_ps(static_cast<float>(frames));
    // Finds the left lane of the last band: with 3 bands it is lane 4, which is vector 1, lane 0.
    const int lastVec = (2 * (n - 1)) / 4;
    const int lastLane = (2 * (n - 1)) % 4;
    alignas(16) float lanes[4];
    for (int64_t t = 0; t < steps; ++t) {
        // Past the block's end there is no input to read; the zeros only reach lanes that are
        // switched off.
        const float xl = t < frames ? data[2 * t] : 0.0f;
        const float xr = t < frames ? data[2 * t + 1] : 0.0f;
        __m128 carry = _mm_set_ps(xr, xl, 0.0f, 0.0f); // lanes 2, 3 feed band 0
        // Only at the start and end does some band lack a frame, so the steps between skip the
        // masking. With 3 bands and 100 frames the edge steps are 0, 1, 100 and 101.
        const bool edge = t < n - 1 || t >= frames;
        const __m128 tv = _mm_set1_ps(static_cast<float>(t));
        for (int i = 0; i < vecs; ++i) {
            // Shifts everything up by one band: the low lanes take the upper pair of carry, the
            // high lanes the lower pair of prev[i]. Each band so gets what the band before it put
            // out one step earlier.
            const __m128 x = _mm_shuffle_ps(carry, prev[i], _MM_SHUFFLE(1, 0, 3, 2));
            // Must be saved before prev[i] is overwritten below, as the next vector needs the
            // previous step's output.
            carry = prev[i];
            const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_load_ps(cb0 + 4 * i), x), vz1[i]);
            __m128 n1 = _mm_add_ps(
                _mm_sub_ps(_mm_mul_ps(_mm_load_ps(cb1 + 4 * i), x), _mm_mul_ps(_mm_load_ps(ca1 + 4 * i), y)), vz2[i]);
            __m128 n2 = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(cb2 + 4 * i), x), _mm_mul_ps(_mm_load_ps(ca2 + 4 * i), y));
            if (edge) {
                const __m128 frame = _mm_sub_ps(tv, _mm_load_ps(band + 4 * i));
                // A lane is on while its frame is in [0, frames). At step 1 band 2 would be at
                // frame -1, so it keeps its old history.
                const __m128 on = _mm_and_ps(_mm_cmpge_ps(frame, _mm_setzero_ps()), _mm_cmplt_ps(frame, framesV));
                n1 = _mm_or_ps(_mm_and_ps(on, n1), _mm_andnot_ps(on, vz1[i]));
                n2 = _mm_or_ps(_mm_and_ps(on, n2), _mm_andnot_ps(on, vz2[i]));
            }
            vz1[i] = n1;
            vz2[i] = n2;
            prev[i] = y;
        }
        // The finished frame lies n - 1 behind the one being read, so writing in place never
        // overwrites unread input.
        const int64_t out = t - (n - 1);
        if (out >= 0) {
            _mm_store_ps(lanes, prev[lastVec]);
            data[2 * out] = lanes[lastLane];
            data[2 * out + 1] = lanes[lastLane + 1];
        }
    }
    for (int i = 0; i < vecs; ++i) {
        _mm_store_ps(z1 + 4 * i, vz1[i]);
        _mm_store_ps(z2 + 4 * i, vz2[i]);
    }
    // History goes back to each band, with the same check for bad values as in process(), so the
    // next block can take either path.
    for (int k = 0; k < n; ++k) {
        ParamEqEffect& b = *active[k];
        b.state_[0] = {z1[2 * k], z2[2 * k]};
        b.state_[1] = {z1[2 * k + 1], z2[2 * k + 1]};
        for (int ch = 0; ch < 2; ++ch)
            if (!std::isfinite(b.state_[ch].z1) || !std::isfinite(b.state_[ch].z2))
                b.state_[ch] = State{};
    }
#else
    for (int k = 0; k < n; ++k)
        active[k]->process(data, frames, channels);
#endif
}

// params must point to a KA_PARAMEQ. It receives the clamped values in use, which may differ from
// those passed in.
void ParamEqEffect::getParameters(void* params) const { *static_cast<KA_PARAMEQ*>(params) = params_; }

bool ParamEqEffect::setParameters(const void* params)
{
    const auto* p = static_cast<const KA_PARAMEQ*>(params);
    // Tested before anything is stored, so a refused call leaves the band as it was. std::clamp
    // would let a NaN through.
    if (std::isnan(p->fCenter) || std::isnan(p->fBandwidth) || std::isnan(p->fGain))
        return false;
    const float maxCenter = kMaxCenterRatio * static_cast<float>(rate_);
    // At a low rate maxCenter can fall below kMinCenter; the min keeps the lower bound from
    // passing the upper, which std::clamp requires.
    params_.fCenter = std::clamp(p->fCenter, std::min(kMinCenter, maxCenter), maxCenter);
    params_.fBandwidth = std::clamp(p->fBandwidth, kMinBandwidth, kMaxBandwidth);
    params_.fGain = std::clamp(p->fGain, kMinGain, kMaxGain);
    // History survives this unless the new gain is 0, so a change during playback carries on from
    // the current state.
    computeCoefficients();
    return true;
}

} // namespace kavio::audio
