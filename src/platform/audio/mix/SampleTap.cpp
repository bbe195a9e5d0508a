// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/SampleTap.h"

#include <algorithm>

namespace kavio::audio {

SampleTap::SampleTap(int channels, int64_t capacityFrames)
    : channels_(std::max(1, channels))
    , capacity_(std::max<int64_t>(1, capacityFrames))
{
    // An atomic float starts at zero: the ring is silence, written once.
    data_ = std::make_unique<std::atomic<float>[]>(static_cast<size_t>(capacity_ * channels_));
}

void SampleTap::resize(int64_t capacityFrames)
{
    const int64_t capacity = std::max<int64_t>(1, capacityFrames);
    if (capacity == capacity_)
        return;
    auto data = std::make_unique<std::atomic<float>[]>(static_cast<size_t>(capacity * channels_)); // zeros
    // Every frame keeps its number (a reader's lag and marks mean what
    // they meant): the newest held go to their slots in the new ring.
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t oldest = std::max(
        {floor_.load(std::memory_order_relaxed), int64_t{0}, w - capacity_ + 1, w - capacity + 1});
    for (int64_t f = oldest; f < w; ++f) {
        const std::atomic<float>* from = data_.get() + (f % capacity_) * channels_;
        std::atomic<float>* to = data.get() + (f % capacity) * channels_;
        for (int c = 0; c < channels_; ++c)
            to[c].store(from[c].load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    data_ = std::move(data);
    capacity_ = capacity;
    // The frames before those are gone, as after a clear: the larger ring's
    // empty slots are not read as frames. A clear that came meanwhile
    // stands.
    int64_t floor = floor_.load(std::memory_order_relaxed);
    while (floor < oldest && !floor_.compare_exchange_weak(floor, oldest, std::memory_order_release)) {
    }
}

void SampleTap::write(const float* frames, int64_t count)
{
    const int64_t w = written_.load(std::memory_order_relaxed);
    // In runs up to the ring's end: one flat loop over the samples of each.
    for (int64_t done = 0; done < count;) {
        const int64_t slot = (w + done) % capacity_;
        const int64_t n = std::min(count - done, capacity_ - slot);
        std::atomic<float>* to = data_.get() + slot * channels_;
        const float* from = frames + done * channels_;
        for (int64_t i = 0; i < n * channels_; ++i)
            to[i].store(from[i], std::memory_order_relaxed);
        done += n;
    }
    written_.store(w + count, std::memory_order_release);
}

SampleTap::Mark SampleTap::markAt(int64_t lag) const
{
    const int64_t w = written_.load(std::memory_order_acquire);
    const int64_t floor = floor_.load(std::memory_order_acquire);
    return {std::max(floor, w - std::max<int64_t>(0, lag)), floor};
}

void SampleTap::clear() { floor_.store(written_.load(std::memory_order_relaxed), std::memory_order_release); }

void SampleTap::unwrite(int64_t count)
{
    const int64_t floor = floor_.load(std::memory_order_relaxed);
    const int64_t w = std::max(floor, written_.load(std::memory_order_relaxed) - std::max<int64_t>(0, count));
    written_.store(w, std::memory_order_release);
}

int64_t SampleTap::read(float* out, int64_t count, int64_t lag) const
{
    if (count <= 0)
        return 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int64_t w = written_.load(std::memory_order_acquire);
        const int64_t floor = floor_.load(std::memory_order_acquire);
        const int64_t end = std::max(floor, w - std::max<int64_t>(0, lag));
        const int64_t begin = end - count;
        // The frames still held: from the last clear, and no older than the
        // ring's length. Those before them read as zeros.
        const int64_t oldest = std::max({floor, int64_t{0}, w - capacity_ + 1});
        const int64_t missing = std::clamp(oldest - begin, int64_t{0}, count);
        std::fill(out, out + missing * channels_, 0.0f);
        const int64_t real = count - missing;
        // In runs up to the ring's end: one flat loop over the samples of each.
        for (int64_t done = missing; done < count;) {
            const int64_t slot = (begin + done) % capacity_;
            const int64_t n = std::min(count - done, capacity_ - slot);
            const std::atomic<float>* from = data_.get() + slot * channels_;
            float* to = out + done * channels_;
            for (int64_t i = 0; i < n * channels_; ++i)
                to[i] = from[i].load(std::memory_order_relaxed);
            done += n;
        }
        // Overwritten while copying? The oldest frame copied must still be there.
        const int64_t w2 = written_.load(std::memory_order_acquire);
        if (begin + missing > w2 - capacity_ || real == 0)
            return real;
    }
    return 0;
}

} // namespace kavio::audio
