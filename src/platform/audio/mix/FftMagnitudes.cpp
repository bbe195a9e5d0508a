// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/FftMagnitudes.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <atomic>
#include <cmath>

namespace kavio::audio {

namespace {
std::atomic<uint64_t> computedCount{0};
} // namespace

uint64_t FftMagnitudes::computed() { return computedCount.load(std::memory_order_relaxed); }

void FftMagnitudes::AvFree::operator()(float* p) const { av_free(p); }

FftMagnitudes::FftMagnitudes(int size)
    : size_(size)
    , window_(size)
    , in_(static_cast<float*>(av_calloc(static_cast<size_t>(size) + 2, sizeof(float))))
    , out_(static_cast<float*>(av_calloc(static_cast<size_t>(size) + 2, sizeof(float))))
{
    for (int i = 0; i < size; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
    float scale = 1.0f;
    av_tx_fn fn = nullptr;
    if (!in_ || !out_ || av_tx_init(&ctx_, &fn, AV_TX_FLOAT_RDFT, 0, size, &scale, 0) < 0)
        ctx_ = nullptr;
    fn_ = fn;
}

FftMagnitudes::~FftMagnitudes() { av_tx_uninit(&ctx_); }

void FftMagnitudes::compute(const float* mono, float* out)
{
    const int bins = size_ / 2;
    computedCount.fetch_add(1, std::memory_order_relaxed);
    if (!ctx_) {
        for (int i = 0; i < bins; ++i)
            out[i] = 0.0f;
        return;
    }
    for (int i = 0; i < size_; ++i)
        in_[i] = mono[i] * window_[i];
    fn_(ctx_, out_.get(), in_.get(), sizeof(float));
    // A sine of amplitude A at a bin centre gives |X| = A * N / 4 under a
    // Hann window.
    const float norm = 4.0f / static_cast<float>(size_);
    for (int i = 0; i < bins; ++i) {
        const float re = out_[2 * i];
        const float im = out_[2 * i + 1];
        out[i] = std::sqrt(re * re + im * im) * norm;
    }
}

} // namespace kavio::audio
