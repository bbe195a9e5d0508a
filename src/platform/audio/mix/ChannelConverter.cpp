// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/ChannelConverter.h"

#include "platform/audio/decode/FfmpegModule.h"

#include <algorithm>
#include <cstring>

namespace kavio::audio {

// Brings rendered frames to the output's channel count and rate, then queues them as interleaved
// floats. append() and flush() both go through convert(), which folds channels first, resamples
// second and writes into the queue by way of space() and commit(). The reader looks at front() and
// frames(), then calls take(). shape() can change the target between blocks: it refolds what waits
// and drops the resampler, which convert() makes again when rates differ.
ChannelConverter::ChannelConverter(uint32_t rate, uint32_t channels)
    : rate_(rate)
    , channels_(channels)
    , outRate_(rate)
{
}

ChannelConverter::~ChannelConverter() { dropResampler(); }

void ChannelConverter::dropResampler()
{
    // Made only through the module, so it is loaded here.
    if (resampler_)
        FfmpegModule::api()->freeResampler(resampler_);
    // The null makes a second call harmless and tells convert() to make a new resampler.
    resampler_ = nullptr;
}

void ChannelConverter::shape(uint32_t rate, int channels)
{
    channels = std::max(1, channels);
    if (rate == outRate_ && channels == outChannels_)
        return;
    // This must run before outChannels_ changes, since frames() divides by it. With 100 stereo
    // frames waiting, 200 floats become 100 for mono, and the live part then runs from 0 to 100.
    if (channels != outChannels_ && fifoEnd_ > fifoPos_) {
        const int64_t waiting = frames();
        std::vector<float> refolded;
        fold(front(), waiting, outChannels_, channels, refolded);
        fifo_ = std::move(refolded);
        fifoPos_ = 0;
        fifoEnd_ = fifo_.size();
    }
    outRate_ = rate;
    outChannels_ = channels;
    dropResampler();
}

void ChannelConverter::take(int64_t frames)
{
    // The caller must not take more than frames(), as nothing here checks it.
    fifoPos_ += static_cast<size_t>(frames) * static_cast<size_t>(outChannels_);
    if (fifoPos_ == fifoEnd_)
        fifoPos_ = fifoEnd_ = 0;
}

float* ChannelConverter::space(int64_t frames)
{
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(outChannels_);
    // Live samples slide to the front only when the tail is short. With size 1000, live part 600
    // to 900 and 200 samples wanted, 300 move down and the rest fits without growing.
    if (fifoEnd_ + samples > fifo_.size() && fifoPos_ > 0) {
        std::memmove(fifo_.data(), fifo_.data() + fifoPos_, (fifoEnd_ - fifoPos_) * sizeof(float));
        fifoEnd_ -= fifoPos_;
        fifoPos_ = 0;
    }
    // Growing may reallocate, so pointers got earlier from front() or space() no longer hold.
    if (fifoEnd_ + samples > fifo_.size())
        fifo_.resize(fifoEnd_ + samples);
    return fifo_.data() + fifoEnd_;
}

void ChannelConverter::commit(int64_t frames)
{
    fifoEnd_ += static_cast<size_t>(frames) * static_cast<size_t>(outChannels_);
}

void ChannelConverter::clear()
{
    fifoPos_ = fifoEnd_ = 0;
    dropResampler();
}

void ChannelConverter::fold(const float* in, int64_t frames, int from, int to, std::vector<float>& out)
{
    out.resize(static_cast<size_t>(frames) * static_cast<size_t>(to));
    if (from == to) {
        std::copy_n(in, frames * to, out.data());
        return;
    }
    constexpr float k = 0.70710678f;
    for (int64_t f = 0; f < frames; ++f) {
        const float* s = in + f * from;
        float l, r;
        if (from == 1) {
            l = r = s[0];
        } else {
            l = s[0];
            r = s[1];
            if (from >= 3) {
                l += k * s[2];
                r += k * s[2];
            }
            // In six channels s[3] is skipped, so the surrounds are s[4] and s[5]; in five they
            // are s[3] and s[4].
            if (from >= 6) { // skip the LFE, fold the surrounds
                l += k * s[4];
                r += k * s[5];
            } else if (from >= 5) {
                l += k * s[3];
                r += k * s[4];
            }
        }
        float* d = out.data() + f * to;
        if (to == 1) {
            d[0] = 0.5f * (l + r);
            continue;
        }
        d[0] = l;
        d[1] = r;
        std::fill(d + 2, d + to, 0.0f);
    }
}

bool ChannelConverter::append(const float* in, int64_t frames) { return convert(in, frames, false); }

bool ChannelConverter::flush() { return convert(nullptr, 0, true); }

bool ChannelConverter::convert(const float* in, int64_t frames, bool flush)
{
    const float* shaped = in;
    // A flush brings no input, and what the resampler holds was folded before it went in.
    if (!flush && static_cast<int>(channels_) != outChannels_) {
        fold(in, frames, static_cast<int>(channels_), outChannels_, folded_);
        shaped = folded_.data();
    }
    if (outRate_ == rate_) {
        if (!flush) {
            std::memcpy(space(frames), shaped, static_cast<size_t>(frames * outChannels_) * sizeof(float));
            commit(frames);
        }
        return true;
    }
    const FfmpegModuleApi* ffmpeg = FfmpegModule::api();
    if (!ffmpeg)
        return false;
    if (!resampler_) {
        resampler_ = ffmpeg->makeResampler(outChannels_, static_cast<int>(rate_), static_cast<int>(outRate_));
        if (!resampler_)
            return false;
    }
    const int inFrames = flush ? 0 : static_cast<int>(frames);
    const int outMax = ffmpeg->resampledFrames(resampler_, inFrames);
    if (outMax <= 0)
        return true;
    // outMax only reserves room; the count returned decides how much is committed. A negative
    // result commits nothing, so the queue stays as it was.
    const int got = ffmpeg->resample(resampler_, space(outMax), outMax, flush ? nullptr : shaped, inFrames);
    commit(std::max(0, got));
    return got >= 0;
}

} // namespace kavio::audio
