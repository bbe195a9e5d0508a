#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVTXContext;

namespace kavio::audio {

// Magnitude spectrum of a block of mono samples: Hann window, real FFT
// (libavutil av_tx), scaled so a full-scale sine at a bin centre reads
// about 1.0. One analyser per size; not shared between threads.
class FftMagnitudes {
public:
    explicit FftMagnitudes(int size);  // 512, 1024 or 2048
    ~FftMagnitudes();
    FftMagnitudes(const FftMagnitudes&) = delete;
    FftMagnitudes& operator=(const FftMagnitudes&) = delete;
    int size() const { return size_; }
    // `mono` holds size() samples; writes size()/2 magnitudes.
    void compute(const float* mono, float* out);

private:
    int size_;
    AVTXContext* ctx_ = nullptr;
    void (*fn_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    std::vector<float> window_;
    std::vector<float> in_;
    std::vector<float> out_;  // complex pairs
};

} // namespace kavio::audio
