// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavio::audio {

// Magnitude spectrum of a block of mono samples: Hann window, real FFT (a
// radix-2 transform of half the size on the samples as complex pairs, then
// split into the real input's spectrum; no library: the analyser alone
// must not map FFmpeg), scaled so a full-scale sine at a bin centre reads
// about 1.0. One analyser per size; not shared between threads.
class FftMagnitudes {
public:
    explicit FftMagnitudes(int size); // 512, 1024 or 2048
    int size() const { return size_; }
    // `mono` holds size() samples; writes size()/2 magnitudes.
    void compute(const float* mono, float* out);
    // How many spectra the process has computed so far (every size, every
    // thread): what the analyser's readings really cost.
    static uint64_t computed();

private:
    int size_;
    std::vector<float> window_;
    // The half-size transform: each pass's twiddles e^(-pi i j / step) in
    // a run of their own (j < step, from index step - 1), its bit-reversed
    // order, and the split's twiddles e^(-2 pi i k / size).
    std::vector<float> twiddleRe_, twiddleIm_;
    std::vector<uint32_t> reversed_;
    std::vector<float> splitRe_, splitIm_;
    // The transform's values, real and imaginary parts.
    std::vector<float> re_, im_;
};

} // namespace kavio::audio
