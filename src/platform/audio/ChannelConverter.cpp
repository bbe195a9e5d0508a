// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/ChannelConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace kavio::audio {

// Converts interleaved float frames from a source's rate and channel count into stereo at the rate
// given with each call, and queues them in a FIFO. append folds to stereo, resamples if the rates
// differ and stores the result; take drops frames from the front once they are used. flush brings
// out the resampler's tail at the end of a stream, and clear forgets everything before a jump.
// Nothing here locks, so calls on one object must not overlap.
ChannelConverter::ChannelConverter(uint32_t rate, uint32_t channels)
    : rate_(rate)
    , channels_(channels)
{
}

ChannelConverter::~ChannelConverter() { swr_free(&swr_); }

// `frames` must not exceed what is queued, as it isn't checked. Going back to 0 when empty saves
// space() a later move.
void ChannelConverter::take(int64_t frames)
{
    fifoPos_ += static_cast<size_t>(frames) * 2;
    if (fifoPos_ == fifoEnd_)
        fifoPos_ = fifoEnd_ = 0;
}

// Reserves room at the end without queuing anything; commit does that with the count really
// written. The pointer holds only until the next call, which may move or reallocate the data.
float* ChannelConverter::space(int64_t frames)
{
    const size_t samples = static_cast<size_t>(frames) * 2;
    if (fifoEnd_ + samples > fifo_.size() && fifoPos_ > 0) {
        std::memmove(fifo_.data(), fifo_.data() + fifoPos_, (fifoEnd_ - fifoPos_) * sizeof(float));
        fifoEnd_ -= fifoPos_;
        fifoPos_ = 0;
    }
    if (fifoEnd_ + samples > fifo_.size())
        fifo_.resize(fifoEnd_ + samples);
    return fifo_.data() + fifoEnd_;
}

void ChannelConverter::commit(int64_t frames) { fifoEnd_ += static_cast<size_t>(frames) * 2; }

void ChannelConverter::clear()
{
    fifoPos_ = fifoEnd_ = 0;
    // Samples held back in the resampler belong to the old place in the stream.
    swr_free(&swr_);
    swrRate_ = 0;
}

void ChannelConverter::toStereo(const float* in, int64_t frames)
{
    const int chans = static_cast<int>(channels_);
    stereo_.resize(static_cast<size_t>(frames) * 2);
    constexpr float k = 0.70710678f;
    for (int64_t f = 0; f < frames; ++f) {
        const float* s = in + f * chans;
        float l, r;
        if (chans == 1) {
            l = r = s[0];
        } else {
            l = s[0];
            r = s[1];
            if (chans >= 3) {
                l += k * s[2];
                r += k * s[2];
            }
            if (chans >= 6) { // skip the LFE, fold the surrounds
                l += k * s[4];
                r += k * s[5];
            } else if (chans >= 5) {
                l += k * s[3];
                r += k * s[4];
            }
        }
        stereo_[f * 2] = l;
        stereo_[f * 2 + 1] = r;
    }
}

bool ChannelConverter::append(const float* in, int64_t frames, uint32_t rate)
{
    return convert(in, frames, rate, false);
}

bool ChannelConverter::flush(uint32_t rate) { return convert(nullptr, 0, rate, true); }

bool ChannelConverter::convert(const float* in, int64_t frames, uint32_t rate, bool flush)
{
    const float* stereo = nullptr;
    if (!flush) {
        if (channels_ == 2) {
            stereo = in;
        } else {
            toStereo(in, frames);
            stereo = stereo_.data();
        }
    }
    // No resampler at equal rates, so there is no tail to flush either.
    if (rate == rate_) {
        if (!flush) {
            std::memcpy(space(frames), stereo, static_cast<size_t>(frames) * 2 * sizeof(float));
            commit(frames);
        }
        return true;
    }
    // A resampler is tied to one output rate and is rebuilt when that changes. After a failure it
    // is null, so the next call tries again.
    if (!swr_ || swrRate_ != rate) {
        swr_free(&swr_);
        AVChannelLayout layout = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_FLT, static_cast<int>(rate), &layout, AV_SAMPLE_FMT_FLT,
                                static_cast<int>(rate_), 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        swrRate_ = rate;
    }
    const int inFrames = flush ? 0 : static_cast<int>(frames);
    const int outMax = swr_get_out_samples(swr_, inFrames);
    if (outMax <= 0)
        return true;
    uint8_t* outPtr = reinterpret_cast<uint8_t*>(space(outMax));
    const uint8_t* inPtr = reinterpret_cast<const uint8_t*>(stereo);
    // A null input makes libswresample drain what it holds.
    const int got = swr_convert(swr_, &outPtr, outMax, flush ? nullptr : &inPtr, inFrames);
    // On an error nothing is queued.
    commit(std::max(0, got));
    return got >= 0;
}

} // namespace kavio::audio
