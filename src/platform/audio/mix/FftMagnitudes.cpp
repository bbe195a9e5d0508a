// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/FftMagnitudes.h"

#include <atomic>
#include <cmath>

namespace kavio::audio {

namespace {
std::atomic<uint64_t> computedCount{0};
// One pass's butterflies over a block: a[j] + w[j] b[j] and a[j] - w[j] b[j].
// The halves never overlap, which lets the compiler take several at once.
void butterflies(float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                 const float* __restrict wr, const float* __restrict wi, int step)
{
    for (int j = 0; j < step; ++j) {
        const float tr = wr[j] * br[j] - wi[j] * bi[j];
        const float ti = wr[j] * bi[j] + wi[j] * br[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
    }
}
// |X[k]| * norm: E and O from Z[k] and its mirror Z[m].
inline float magnitude(const float* re, const float* im, float splitRe, float splitIm, int k, int m, float norm)
{
    const float er = 0.5f * (re[k] + re[m]);
    const float ei = 0.5f * (im[k] - im[m]);
    const float orr = 0.5f * (im[k] + im[m]);
    const float oi = -0.5f * (re[k] - re[m]);
    const float xr = er + splitRe * orr - splitIm * oi;
    const float xi = ei + splitRe * oi + splitIm * orr;
    return std::sqrt(xr * xr + xi * xi) * norm;
}
// |X[k]| for k in [1, half), the mirror of k being half - k. No output
// aliases an input, and the square roots set no errno (the file is built
// without it), so the compiler takes several k at once; the sums are those
// of one k at a time.
void magnitudes(const float* __restrict re, const float* __restrict im, const float* __restrict splitRe,
                const float* __restrict splitIm, float* __restrict out, int half, float norm)
{
    for (int k = 1; k < half; ++k)
        out[k] = magnitude(re, im, splitRe[k], splitIm[k], k, half - k, norm);
}
} // namespace

uint64_t FftMagnitudes::computed() { return computedCount.load(std::memory_order_relaxed); }

FftMagnitudes::FftMagnitudes(int size)
    : size_(size)
    , window_(static_cast<size_t>(size))
{
    for (int i = 0; i < size; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
    const int half = size / 2;
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    // Each pass's twiddles in a run of their own (the pass of butterfly
    // span `step` from index step - 1), so a pass reads them in order.
    for (int step = 1; step < half; step *= 2) {
        for (int j = 0; j < step; ++j) {
            twiddleRe_.push_back(static_cast<float>(std::cos(M_PI * j / step)));
            twiddleIm_.push_back(static_cast<float>(-std::sin(M_PI * j / step)));
        }
    }
    for (int k = 0; k < half; ++k) {
        splitRe_.push_back(static_cast<float>(std::cos(2.0 * M_PI * k / size)));
        splitIm_.push_back(static_cast<float>(-std::sin(2.0 * M_PI * k / size)));
    }
    reversed_.resize(static_cast<size_t>(half));
    for (int i = 0; i < half; ++i) {
        uint32_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((static_cast<uint32_t>(i) >> b) & 1u) << (bits - 1 - b);
        reversed_[i] = r;
    }
    re_.resize(static_cast<size_t>(half));
    im_.resize(static_cast<size_t>(half));
}

void FftMagnitudes::compute(const float* mono, float* out)
{
    computedCount.fetch_add(1, std::memory_order_relaxed);
    const int half = size_ / 2;
    // The windowed samples as complex pairs z[k] = x[2k] + i x[2k+1], in
    // bit-reversed order for the in-place transform. The arithmetic is
    // spelled out: std::complex's product checks for infinities on every
    // multiplication.
    float* re = re_.data();
    float* im = im_.data();
    for (int k = 0; k < half; ++k) {
        re[reversed_[k]] = mono[2 * k] * window_[2 * k];
        im[reversed_[k]] = mono[2 * k + 1] * window_[2 * k + 1];
    }
    // The first two passes at once, on blocks of four: their twiddles are
    // 1 and -i.
    for (int k = 0; k + 3 < half; k += 4) {
        const float r0 = re[k] + re[k + 1], i0 = im[k] + im[k + 1];
        const float r1 = re[k] - re[k + 1], i1 = im[k] - im[k + 1];
        const float r2 = re[k + 2] + re[k + 3], i2 = im[k + 2] + im[k + 3];
        const float r3 = re[k + 2] - re[k + 3], i3 = im[k + 2] - im[k + 3];
        re[k] = r0 + r2;
        im[k] = i0 + i2;
        re[k + 2] = r0 - r2;
        im[k + 2] = i0 - i2;
        re[k + 1] = r1 + i3;
        im[k + 1] = i1 - r3;
        re[k + 3] = r1 - i3;
        im[k + 3] = i1 + r3;
    }
    for (int step = 4; step < half; step *= 2) {
        const float* wr = twiddleRe_.data() + (step - 1);
        const float* wi = twiddleIm_.data() + (step - 1);
        for (int start = 0; start < half; start += 2 * step)
            butterflies(re + start, im + start, re + start + step, im + start + step, wr, wi, step);
    }
    // X[k] = E[k] + e^(-2 pi i k / N) O[k], where E and O, the spectra of
    // the even and odd samples, are Z's conjugate-symmetric and
    // -antisymmetric parts: E = (Z[k] + conj Z[M-k]) / 2,
    // O = -i (Z[k] - conj Z[M-k]) / 2. A sine of amplitude A at a bin
    // centre gives |X| = A * N / 4 under a Hann window.
    const float norm = 4.0f / static_cast<float>(size_);
    out[0] = magnitude(re, im, splitRe_[0], splitIm_[0], 0, 0, norm); // its own mirror
    magnitudes(re, im, splitRe_.data(), splitIm_.data(), out, half, norm);
}

} // namespace kavio::audio
