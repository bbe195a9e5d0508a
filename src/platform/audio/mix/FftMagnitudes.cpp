// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/FftMagnitudes.h"

#include <atomic>
#include <cmath>

namespace kavio::audio {

namespace {
std::atomic<uint64_t> computedCount{0};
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
    for (int k = 0; k < half / 2; ++k) {
        twiddleRe_.push_back(static_cast<float>(std::cos(2.0 * M_PI * k / half)));
        twiddleIm_.push_back(static_cast<float>(-std::sin(2.0 * M_PI * k / half)));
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
    for (int length = 2; length <= half; length *= 2) {
        const int stride = half / length;
        const int step = length / 2;
        for (int start = 0; start < half; start += length) {
            for (int j = 0; j < step; ++j) {
                const float wr = twiddleRe_[j * stride];
                const float wi = twiddleIm_[j * stride];
                const int a = start + j;
                const int b = a + step;
                const float tr = wr * re[b] - wi * im[b];
                const float ti = wr * im[b] + wi * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    // X[k] = E[k] + e^(-2 pi i k / N) O[k], where E and O, the spectra of
    // the even and odd samples, are Z's conjugate-symmetric and
    // -antisymmetric parts: E = (Z[k] + conj Z[M-k]) / 2,
    // O = -i (Z[k] - conj Z[M-k]) / 2. A sine of amplitude A at a bin
    // centre gives |X| = A * N / 4 under a Hann window.
    const float norm = 4.0f / static_cast<float>(size_);
    for (int k = 0; k < half; ++k) {
        const int m = k == 0 ? 0 : half - k;
        const float er = 0.5f * (re[k] + re[m]);
        const float ei = 0.5f * (im[k] - im[m]);
        const float orr = 0.5f * (im[k] + im[m]);
        const float oi = -0.5f * (re[k] - re[m]);
        const float xr = er + splitRe_[k] * orr - splitIm_[k] * oi;
        const float xi = ei + splitRe_[k] * oi + splitIm_[k] * orr;
        out[k] = std::sqrt(xr * xr + xi * xi) * norm;
    }
}

} // namespace kavio::audio
