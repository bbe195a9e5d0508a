// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVTXContext;

namespace kavio::audio {

// Magnitude spectrum of a block of mono samples: Hann window, real FFT
// (libavutil av_tx), scaled so a full-scale sine at a bin centre reads
// about 1.0. One analyser per size; not shared between threads.
class FftMagnitudes {
public:
    explicit FftMagnitudes(int size); // 512, 1024 or 2048
    ~FftMagnitudes();
    FftMagnitudes(const FftMagnitudes&) = delete;
    FftMagnitudes& operator=(const FftMagnitudes&) = delete;
    int size() const { return size_; }
    // `mono` holds size() samples; writes size()/2 magnitudes.
    void compute(const float* mono, float* out);
    // How many spectra the process has computed so far (every size, every
    // thread): what the analyser's readings really cost.
    static uint64_t computed();

private:
    int size_;
    AVTXContext* ctx_ = nullptr;
    void (*fn_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    struct AvFree {
        void operator()(float* p) const;
    };
    std::vector<float> window_;
    // Aligned for the transform's vector code (several times faster than
    // its unaligned form).
    std::unique_ptr<float[], AvFree> in_;
    std::unique_ptr<float[], AvFree> out_; // complex pairs
};

} // namespace kavio::audio
