// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/BufferedSource.h"

#include <algorithm>

namespace kavio::audio {

namespace {
// A decoding thread fills a ring of frames that read empties, both under mutex_. start_ is the
// oldest frame and size_ the number held, so writing begins at start_ + size_, wrapped at the
// capacity. cv_ serves both directions: the decoder waits on it for room, waitBuffered for data.
constexpr int64_t kChunk = 1024;
}

BufferedSource::BufferedSource(std::unique_ptr<SampleSource> inner, int64_t capacityFrames)
    : inner_(std::move(inner))
    , format_(inner_->format())
    , capacity_(std::max<int64_t>(capacityFrames, 4 * kChunk))
{
    format_.seekable = false;
    format_.frames = -1;
    ring_.resize(static_cast<size_t>(capacity_) * format_.channels);
    // Started last, since run uses the ring and format set up above.
    thread_ = std::thread([this] { run(); });
}

BufferedSource::~BufferedSource()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void BufferedSource::run()
{
    const size_t chans = format_.channels;
    std::vector<float> tmp(static_cast<size_t>(kChunk) * chans);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Waits for room for a whole chunk: with a capacity of 4096, 3072 buffered frames let
            // it go on and 3073 don't.
            cv_.wait(lock, [&] { return stop_ || static_cast<int64_t>(size_) + kChunk <= capacity_; });
            if (stop_)
                return;
        }
        // Read without the lock, so read can empty the ring while this blocks. Only this thread
        // adds frames, so the room found above can't shrink.
        const int64_t n = inner_->read(tmp.data(), kChunk);
        std::lock_guard lock(mutex_);
        // An error ends the stream just as a normal end does.
        if (n <= 0) {
            ended_ = true;
            cv_.notify_all();
            return;
        }
        for (int64_t f = 0; f < n; ++f) {
            const size_t slot = (start_ + size_ + static_cast<size_t>(f)) % static_cast<size_t>(capacity_);
            std::copy_n(tmp.data() + static_cast<size_t>(f) * chans, chans, ring_.data() + slot * chans);
        }
        size_ += static_cast<size_t>(n);
        cv_.notify_all();
    }
}

bool BufferedSource::waitBuffered(int64_t frames, std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock lock(mutex_);
    // The decoder pauses only above capacity_ - 1024 frames, so a larger wish might never be met.
    const int64_t want = std::min<int64_t>(frames, capacity_ - 1024);
    return cv_.wait_until(lock, deadline, [&] { return ended_ || stop_ || static_cast<int64_t>(size_) >= want; });
}

int64_t BufferedSource::read(float* out, int64_t frames)
{
    std::lock_guard lock(mutex_);
    // Frames left after the decoder ended are still handed out before 0 is returned.
    if (size_ == 0)
        return ended_ ? 0 : kWouldBlock;
    const size_t chans = format_.channels;
    const size_t n = std::min<size_t>(size_, static_cast<size_t>(frames));
    for (size_t f = 0; f < n; ++f) {
        const size_t slot = (start_ + f) % static_cast<size_t>(capacity_);
        std::copy_n(ring_.data() + slot * chans, chans, out + f * chans);
    }
    start_ = (start_ + n) % static_cast<size_t>(capacity_);
    size_ -= n;
    cv_.notify_all();
    return static_cast<int64_t>(n);
}

int64_t BufferedSource::bufferedFrames() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(size_);
}

bool BufferedSource::finished() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

uint64_t BufferedSource::bytesConsumed() const { return inner_->bytesConsumed(); }

} // namespace kavio::audio
