// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/SampleSource.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kavio::audio {

// Decodes a source that may block (a download) on a thread of its own into
// a frame buffer, so reading never waits: it returns kWouldBlock while the
// buffer is dry. Whoever owns it must first make the inner source's reads
// return (abort the download) before destroying it.
class BufferedSource final : public SampleSource {
public:
    BufferedSource(std::unique_ptr<SampleSource> inner, int64_t capacityFrames);
    ~BufferedSource() override;

    const SourceFormat& format() const override { return format_; }
    int64_t read(float* out, int64_t frames) override;
    bool seek(int64_t) override { return false; }
    int64_t bufferedFrames() const override;
    bool finished() const override;
    uint64_t bytesConsumed() const override;
    // Waits until `frames` are buffered or the decoder has ended, at most
    // until `deadline`. Returns whether that happened.
    bool waitBuffered(int64_t frames, std::chrono::steady_clock::time_point deadline) const;
    bool waitForData(int ms) override
    {
        return waitBuffered(1, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
    }

private:
    void run();
    std::unique_ptr<SampleSource> inner_;
    SourceFormat format_;
    int64_t capacity_;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<float> ring_;
    size_t start_ = 0; // in frames
    size_t size_ = 0; // in frames
    bool ended_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kavio::audio
