// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/AlsaSink.h"

#include "platform/audio/AlsaErrorHandler.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/Outputs.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kavio::audio {

namespace {

// Plays audio through an ALSA PCM in one of two modes fixed at open(). Shared output takes stereo
// floats through write(), which fits them to whatever channel count and sample format the device
// accepted; word output takes 24-bit integers through writeWords() and accepts no change of rate
// or channel count. Both end in writeRaw(), which hands the bytes to ALSA and recovers from
// underruns. The format, channel count and sample size stored by open() are what the write methods
// use to lay out their bytes.
int32_t toInt(float v, float scale, float max)
{
    const float s = std::clamp(v * scale, -scale, max);
    return static_cast<int32_t>(std::lrintf(s));
}

} // namespace

// Narrows the hardware parameters step by step, then installs them. From the moment the PCM is
// open the sink owns it, so each early return below also closes the device.
std::unique_ptr<AlsaSink> AlsaSink::open(const std::string& name, uint32_t rate, bool words, int wordChannels,
                                         uint32_t bufferMs, std::string& why)
{
    AlsaErrorHandler::install();
    std::unique_ptr<AlsaSink> sink(new AlsaSink());
    sink->name_ = name;
    int r = snd_pcm_open(&sink->pcm_, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (r < 0) {
        // Makes the destructor skip a handle that was never opened.
        sink->pcm_ = nullptr;
        why = snd_strerror(r);
        return nullptr;
    }
    snd_pcm_t* pcm = sink->pcm_;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if ((r = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
        (r = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) {
        why = snd_strerror(r);
        return nullptr;
    }
    // In order of preference; the first format the device accepts is used. Float leads the shared
    // list because write() can then pass stereo through unconverted. A format added here also
    // needs its own case in write() or writeWords(), whose last branch packs three bytes per
    // sample.
    const std::vector<snd_pcm_format_t> formats =
        words ? std::vector<snd_pcm_format_t>{SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S24_LE, SND_PCM_FORMAT_S24_3LE}
              : std::vector<snd_pcm_format_t>{SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S16_LE,
                                              SND_PCM_FORMAT_S24_3LE};
    snd_pcm_format_t chosen = SND_PCM_FORMAT_UNKNOWN;
    for (auto f : formats)
        if (snd_pcm_hw_params_test_format(pcm, hw, f) == 0) {
            chosen = f;
            break;
        }
    if (chosen == SND_PCM_FORMAT_UNKNOWN || (r = snd_pcm_hw_params_set_format(pcm, hw, chosen)) < 0) {
        why = "no usable sample format";
        return nullptr;
    }
    // Word output must get exactly the channels asked for. Shared output takes the nearest count,
    // which ALSA writes back into this variable, and write() spreads or mixes the stereo to suit.
    unsigned channels = words ? static_cast<unsigned>(wordChannels) : 2;
    if (words) {
        if ((r = snd_pcm_hw_params_set_channels(pcm, hw, channels)) < 0) {
            why = snd_strerror(r);
            return nullptr;
        }
    } else if ((r = snd_pcm_hw_params_set_channels_near(pcm, hw, &channels)) < 0) {
        why = snd_strerror(r);
        return nullptr;
    }
    // Shared output may end up at a nearby rate; rate() reports the one obtained, which can differ
    // from the one requested.
    unsigned actualRate = rate;
    if (words) {
        // Bit-exact: the rate must be the stream's own, never resampled.
        snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
        if ((r = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0) {
            why = "the device does not take the rate";
            return nullptr;
        }
    } else if ((r = snd_pcm_hw_params_set_rate_near(pcm, hw, &actualRate, nullptr)) < 0) {
        why = snd_strerror(r);
        return nullptr;
    }
    // In microseconds, with a floor of 20 ms. The call below replaces it with the nearest time the
    // device offers, so the period and the reported latency follow from the real buffer.
    unsigned bufferUs = std::max<uint32_t>(20, bufferMs) * 1000;
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
    // Two periods: the output thread wakes once for each, so 12.5 times a
    // second with the default buffer, and one period stays queued while
    // the next is mixed.
    unsigned periodUs = bufferUs / 2;
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
    // Installs the configuration and leaves the PCM prepared, so the first write needs no separate
    // prepare call.
    if ((r = snd_pcm_hw_params(pcm, hw)) < 0) {
        why = snd_strerror(r);
        return nullptr;
    }
    sink->rate_ = actualRate;
    sink->channels_ = static_cast<int>(channels);
    sink->format_ = chosen;
    // The physical width includes padding: S24_LE takes 4 bytes per sample, S24_3LE takes 3.
    sink->bytesPerSample_ = snd_pcm_format_physical_width(chosen) / 8;
    sink->latencyMs_ = bufferUs / 1000;
    snd_pcm_uframes_t period = 0;
    // If the size can't be read, the default of 1024 frames stays.
    if (snd_pcm_hw_params_get_period_size(hw, &period, nullptr) == 0 && period > 0)
        sink->periodFrames_ = static_cast<int64_t>(period);
    return sink;
}

AlsaSink::~AlsaSink()
{
    if (pcm_) {
        // Drops the queued frames at once, where draining would wait until they had played.
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }
}

// Returns once ALSA has accepted all the frames, or false when the device can't be recovered. The
// data must already be in the device's format and channel count.
bool AlsaSink::writeRaw(const void* data, int64_t frames)
{
    const auto* p = static_cast<const uint8_t*>(data);
    const int64_t frameBytes = static_cast<int64_t>(bytesPerSample_) * channels_;
    int64_t left = frames;
    int retries = 0;
    while (left > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, static_cast<snd_pcm_uframes_t>(left));
        if (n == -EAGAIN)
            continue;
        if (n < 0) {
            // Recovery prepares the PCM again after an underrun or a suspend, and the frames not
            // yet accepted are then sent again. The count covers the whole call and isn't reset by
            // progress, so the sixth error ends it.
            if (++retries > 5 || snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
                return false;
            continue;
        }
        // ALSA may take fewer frames than offered, so the pointer moves by what it took: 100
        // stereo S16 frames are 400 bytes.
        p += n * frameBytes;
        left -= n;
    }
    return true;
}

bool AlsaSink::write(const float* stereo, int64_t frames)
{
    const auto fmt = static_cast<snd_pcm_format_t>(format_);
    if (fmt == SND_PCM_FORMAT_FLOAT_LE && channels_ == 2)
        return writeRaw(stereo, frames); // the device takes our frames as they are
    // Otherwise one conversion pass per block, the format chosen once.
    const int64_t samples = frames * channels_;
    // Kept between calls so that a steady block size allocates only once per thread.
    thread_local std::vector<float> spread;
    const float* in = stereo;
    if (channels_ != 2) {
        spread.resize(static_cast<size_t>(samples));
        // Mono gets the average of left and right, so 0.6 and 0.2 give 0.4 and two full-scale
        // sides can't clip. With more than two channels the first two carry the stereo and the
        // rest are silent.
        for (int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels_; ++c)
                spread[f * channels_ + c] = channels_ == 1 ? 0.5f * (stereo[f * 2] + stereo[f * 2 + 1])
                                            : c < 2        ? stereo[f * 2 + c]
                                                           : 0.0f;
        in = spread.data();
    }
    buffer_.resize(static_cast<size_t>(samples * bytesPerSample_));
    uint8_t* dst = buffer_.data();
    switch (fmt) {
    case SND_PCM_FORMAT_FLOAT_LE:
        std::memcpy(dst, in, static_cast<size_t>(samples) * 4);
        break;
    case SND_PCM_FORMAT_S32_LE:
        for (int64_t i = 0; i < samples; ++i) {
            // Scaled in double because a float can't hold 2147483647 exactly. An input of 1.0
            // scales to 2147483648, one too many for the type, and is clamped to that largest
            // value.
            const int32_t v = static_cast<int32_t>(
                std::clamp<double>(std::lrint(in[i] * 2147483648.0), INT32_MIN, INT32_MAX));
            std::memcpy(dst + i * 4, &v, 4);
        }
        break;
    case SND_PCM_FORMAT_S16_LE:
        for (int64_t i = 0; i < samples; ++i) {
            // The positive limit is one below the scale: 1.0 becomes 32767, while -1.0 becomes
            // -32768.
            const int16_t v = static_cast<int16_t>(toInt(in[i], 32768.0f, 32767.0f));
            std::memcpy(dst + i * 2, &v, 2);
        }
        break;
    default: // S24_3LE
        for (int64_t i = 0; i < samples; ++i) {
            const int32_t v = toInt(in[i], 8388608.0f, 8388607.0f);
            // Lowest byte first, as the little-endian packed format wants; the top byte of v is
            // only sign and is left out.
            dst[i * 3] = static_cast<uint8_t>(v);
            dst[i * 3 + 1] = static_cast<uint8_t>(v >> 8);
            dst[i * 3 + 2] = static_cast<uint8_t>(v >> 16);
        }
        break;
    }
    return writeRaw(buffer_.data(), frames);
}

bool AlsaSink::writeWords(const float* words, int64_t frames, int channels)
{
    // Words are never remixed, since altering them would break the bit-exact stream.
    if (channels != channels_)
        return false;
    const auto fmt = static_cast<snd_pcm_format_t>(format_);
    buffer_.resize(static_cast<size_t>(frames * channels_ * bytesPerSample_));
    for (int64_t i = 0; i < frames * channels_; ++i) {
        // The words are 24-bit integers carried exactly in floats.
        const int32_t w = static_cast<int32_t>(std::lrint(words[i] * 8388608.0f)) & 0xFFFFFF;
        uint8_t* dst = buffer_.data() + i * bytesPerSample_;
        if (fmt == SND_PCM_FORMAT_S32_LE) {
            // The 24 bits go to the top of the 32-bit sample, with the low byte zero: 0.5 is
            // 0x400000 as a word and 0x40000000 here. The shift is unsigned so that a set top bit
            // moves into the sign place without overflow.
            const uint32_t s = static_cast<uint32_t>(w) << 8;
            std::memcpy(dst, &s, 4);
        } else if (fmt == SND_PCM_FORMAT_S24_LE) {
            // Here the word sits in the low three bytes and the fourth stays zero, even for
            // negative values, because of the mask above.
            const uint32_t s = static_cast<uint32_t>(w);
            std::memcpy(dst, &s, 4);
        } else {
            dst[0] = static_cast<uint8_t>(w);
            dst[1] = static_cast<uint8_t>(w >> 8);
            dst[2] = static_cast<uint8_t>(w >> 16);
        }
    }
    return writeRaw(buffer_.data(), frames);
}

int64_t AlsaSink::delay()
{
    snd_pcm_sframes_t d = 0;
    // An error, such as one after an underrun, and a negative delay both count as nothing queued.
    if (snd_pcm_delay(pcm_, &d) < 0 || d < 0)
        return 0;
    return d;
}

namespace {

// Adapts the general sink request to open(), giving the function pointer that the descriptor below
// holds.
std::unique_ptr<OutputSink> openAlsa(const SinkRequest& r, std::string& why)
{
    return AlsaSink::open(r.device, r.rate, r.words, r.channels, r.bufferMs, why);
}

} // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// files refer to it.
extern const OutputDescriptor alsaOutput = {"alsa", "ALSA", KA_DEVICE_ALSA, &openAlsa};

} // namespace kavio::audio
