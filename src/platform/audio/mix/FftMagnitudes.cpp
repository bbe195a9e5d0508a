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
    twiddles_.resize(static_cast<size_t>(half / 2));
    for (int k = 0; k < half / 2; ++k)
        twiddles_[k] = std::polar(1.0, -2.0 * M_PI * k / half);
    split_.resize(static_cast<size_t>(half));
    for (int k = 0; k < half; ++k)
        split_[k] = std::polar(1.0, -2.0 * M_PI * k / size);
    reversed_.resize(static_cast<size_t>(half));
    for (int i = 0; i < half; ++i) {
        uint32_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((static_cast<uint32_t>(i) >> b) & 1u) << (bits - 1 - b);
        reversed_[i] = r;
    }
    work_.resize(static_cast<size_t>(half));
}

void FftMagnitudes::compute(const float* mono, float* out)
{
    computedCount.fetch_add(1, std::memory_order_relaxed);
    const int half = size_ / 2;
    // The windowed samples as complex pairs z[k] = x[2k] + i x[2k+1], in
    // bit-reversed order for the in-place transform.
    for (int k = 0; k < half; ++k)
        work_[reversed_[k]] = {mono[2 * k] * window_[2 * k], mono[2 * k + 1] * window_[2 * k + 1]};
    for (int length = 2; length <= half; length *= 2) {
        const int stride = half / length;
        for (int start = 0; start < half; start += length) {
            for (int j = 0; j < length / 2; ++j) {
                const std::complex<float> t = twiddles_[j * stride] * work_[start + j + length / 2];
                work_[start + j + length / 2] = work_[start + j] - t;
                work_[start + j] += t;
            }
        }
    }
    // X[k] = E[k] + e^(-2 pi i k / N) O[k], where E and O, the spectra of
    // the even and odd samples, are Z's conjugate-symmetric and
    // -antisymmetric parts. A sine of amplitude A at a bin centre gives
    // |X| = A * N / 4 under a Hann window.
    const float norm = 4.0f / static_cast<float>(size_);
    for (int k = 0; k < half; ++k) {
        const std::complex<float> z = work_[k];
        const std::complex<float> mirror = std::conj(work_[k == 0 ? 0 : half - k]);
        const std::complex<float> even = 0.5f * (z + mirror);
        const std::complex<float> odd = std::complex<float>(0.0f, -0.5f) * (z - mirror);
        out[k] = std::abs(even + split_[k] * odd) * norm;
    }
}

} // namespace kavio::audio
