// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavio::audio {

struct FfmpegResampler;

// Turns a channel's rendered frames into the output's shape: its channel
// count (other counts are folded to stereo, and a mono output takes the
// mean of both sides, a wider one the pair and silence after it) and its
// rate (FFmpeg's resampler, from the FFmpeg module, which is loaded only
// when a rate differs; made anew when the shape changes). The frames
// wait in a FIFO until the output takes them. Used by one thread at a time
// (the channel's render lock).
class ChannelConverter {
public:
    // `rate` and `channels`: what the channel renders. The output's shape
    // starts as stereo at `rate`.
    ChannelConverter(uint32_t rate, uint32_t channels);
    ~ChannelConverter();
    ChannelConverter(const ChannelConverter&) = delete;
    ChannelConverter& operator=(const ChannelConverter&) = delete;

    // The output's shape from now on. Frames waiting are folded to a new
    // channel count (they keep their rate: at most one chunk).
    void shape(uint32_t rate, int channels);
    int channels() const { return outChannels_; }

    // Frames waiting, in the output's shape.
    int64_t frames() const { return static_cast<int64_t>(fifoEnd_ - fifoPos_) / outChannels_; }
    // The first waiting frame; take() drops frames from the front.
    const float* front() const { return fifo_.data() + fifoPos_; }
    void take(int64_t frames);

    // Whether rendered frames go into the FIFO as they are (the channel has
    // the output's shape): then they are rendered straight into space()
    // and added with commit().
    bool direct() const { return static_cast<int>(channels_) == outChannels_ && rate_ == outRate_; }
    // Room for `frames` more frames at the FIFO's end (its live part may
    // move); commit() adds what was written there.
    float* space(int64_t frames);
    void commit(int64_t frames);

    // Converts `frames` rendered frames and appends them; false when the
    // resampler can't be made (FFmpeg refuses the rates, or its module can't
    // be loaded) or fails.
    bool append(const float* in, int64_t frames);
    // The source ended: appends what the resampler still holds.
    bool flush();
    // Forgets every frame and the resampler's history (after a seek).
    void clear();

    // Folds `frames` frames of `from` channels to `to` channels into `out`.
    static void fold(const float* in, int64_t frames, int from, int to, std::vector<float>& out);

private:
    bool convert(const float* in, int64_t frames, bool flush);
    void dropResampler();

    const uint32_t rate_;
    const uint32_t channels_;
    uint32_t outRate_;
    int outChannels_ = 2;
    std::vector<float> folded_;
    std::vector<float> fifo_; // frames in the output's shape, live in [fifoPos_, fifoEnd_)
    size_t fifoPos_ = 0;
    size_t fifoEnd_ = 0;
    FfmpegResampler* resampler_ = nullptr;
};

} // namespace kavio::audio
