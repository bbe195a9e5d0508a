// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/SampleTap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kavio::audio {

namespace {

// Words for a ring of `samples`; each starts at zero, two samples of
// silence (0.0f is all zero bits).
size_t wordsFor(int64_t samples) { return static_cast<size_t>((samples + 1) / 2); }

static_assert(std::atomic<uint64_t>::is_always_lock_free, "a reader never waits for the writer");

// The sample in the first (0) or second (1) half of a word.
float halfOf(const std::atomic<uint64_t>& word, int half)
{
    const uint64_t bits = word.load(std::memory_order_relaxed);
    float pair[2];
    std::memcpy(pair, &bits, sizeof bits);
    return pair[half];
}

// Writer: sets one half of a word, the other keeps its sample.
void setHalf(std::atomic<uint64_t>& word, int half, float value)
{
    uint64_t bits = word.load(std::memory_order_relaxed);
    float pair[2];
    std::memcpy(pair, &bits, sizeof bits);
    pair[half] = value;
    std::memcpy(&bits, pair, sizeof bits);
    word.store(bits, std::memory_order_relaxed);
}

} // namespace

SampleTap::SampleTap(int channels, int64_t capacityFrames)
    : channels_(std::max(1, channels))
    , capacity_(std::max<int64_t>(1, capacityFrames))
{
    data_ = std::make_unique<Pair[]>(wordsFor(capacity_ * channels_));
}

void SampleTap::store(Pair* data, int64_t at, const float* from, int64_t n)
{
    // Only the writer stores: a word it shares with a sample not written
    // now keeps that sample as it was.
    int64_t i = 0;
    if (n > 0 && (at & 1))
        setHalf(data[at / 2], 1, from[i++]);
    Pair* to = data + (at + i) / 2;
    const float* pairs = from + i;
    const int64_t count = (n - i) / 2;
    for (int64_t k = 0; k < count; ++k) {
        uint64_t bits;
        std::memcpy(&bits, pairs + 2 * k, sizeof bits);
        to[k].store(bits, std::memory_order_relaxed);
    }
    i += 2 * count;
    if (i < n)
        setHalf(data[(at + i) / 2], 0, from[i]);
}

void SampleTap::load(const Pair* data, int64_t at, float* to, int64_t n)
{
    int64_t i = 0;
    if (n > 0 && (at & 1))
        to[i++] = halfOf(data[at / 2], 1);
    const Pair* from = data + (at + i) / 2;
    float* pairs = to + i;
    const int64_t count = (n - i) / 2;
    for (int64_t k = 0; k < count; ++k) {
        const uint64_t bits = from[k].load(std::memory_order_relaxed);
        std::memcpy(pairs + 2 * k, &bits, sizeof bits);
    }
    i += 2 * count;
    if (i < n)
        to[i] = halfOf(data[(at + i) / 2], 0);
}

void SampleTap::resize(int64_t capacityFrames)
{
    const int64_t capacity = std::max<int64_t>(1, capacityFrames);
    if (capacity == capacity_)
        return;
    // Every frame keeps its number (a reader's lag and marks mean what
    // they meant): the newest held go to their slots in the new ring.
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t oldest = std::max(
        {floor_.load(std::memory_order_relaxed), int64_t{0}, w - capacity_ + 1, w - capacity + 1});
    auto data = std::make_unique<Pair[]>(wordsFor(capacity * channels_)); // zeros
    std::vector<float> frame(static_cast<size_t>(channels_));
    for (int64_t f = oldest; f < w; ++f) {
        load(data_.get(), (f % capacity_) * channels_, frame.data(), channels_);
        store(data.get(), (f % capacity) * channels_, frame.data(), channels_);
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
    // In runs up to the ring's end.
    for (int64_t done = 0; done < count;) {
        const int64_t slot = (w + done) % capacity_;
        const int64_t n = std::min(count - done, capacity_ - slot);
        store(data_.get(), slot * channels_, frames + done * channels_, n * channels_);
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
        // In runs up to the ring's end.
        for (int64_t done = missing; done < count;) {
            const int64_t slot = (begin + done) % capacity_;
            const int64_t n = std::min(count - done, capacity_ - slot);
            load(data_.get(), slot * channels_, out + done * channels_, n * channels_);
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
