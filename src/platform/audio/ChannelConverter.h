// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwrContext;

namespace kavio::audio {

// Turns a channel's rendered frames into stereo frames at the output's
// rate: other channel counts are folded to stereo, other rates resampled
// (FFmpeg's resampler, made anew when the output's rate changes). The
// frames wait in a FIFO until the output takes them. Used by one thread at
// a time (the channel's render lock).
class ChannelConverter {
public:
    // `rate` and `channels`: what the channel renders.
    ChannelConverter(uint32_t rate, uint32_t channels);
    ~ChannelConverter();
    ChannelConverter(const ChannelConverter&) = delete;
    ChannelConverter& operator=(const ChannelConverter&) = delete;

    // Stereo frames waiting.
    int64_t frames() const { return static_cast<int64_t>(fifoEnd_ - fifoPos_) / 2; }
    // The first waiting frame; take() drops frames from the front.
    const float* front() const { return fifo_.data() + fifoPos_; }
    void take(int64_t frames);

    // Whether rendered frames at `rate` go into the FIFO as they are (a
    // stereo channel at the output's rate): then they are rendered straight
    // into space() and added with commit().
    bool direct(uint32_t rate) const { return channels_ == 2 && rate == rate_; }
    // Room for `frames` more stereo frames at the FIFO's end (its live part
    // may move); commit() adds what was written there.
    float* space(int64_t frames);
    void commit(int64_t frames);

    // Converts `frames` rendered frames for an output at `rate` and appends
    // them; false when the resampler can't be made or fails.
    bool append(const float* in, int64_t frames, uint32_t rate);
    // The source ended: appends what the resampler still holds.
    bool flush(uint32_t rate);
    // Forgets every frame and the resampler's history (after a seek).
    void clear();

private:
    bool convert(const float* in, int64_t frames, uint32_t rate, bool flush);
    // Folds `frames` frames of channels_ channels to stereo into stereo_.
    void toStereo(const float* in, int64_t frames);

    const uint32_t rate_;
    const uint32_t channels_;
    std::vector<float> stereo_;
    std::vector<float> fifo_; // stereo frames at the output rate, live in [fifoPos_, fifoEnd_)
    size_t fifoPos_ = 0;
    size_t fifoEnd_ = 0;
    SwrContext* swr_ = nullptr;
    uint32_t swrRate_ = 0;
};

} // namespace kavio::audio
