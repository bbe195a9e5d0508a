// SPDX-License-Identifier: GPL-3.0-or-later
// The module's one exported function: the FFmpeg decoders and resampler
// behind the plain interface the audio library loads.

#include "platform/audio/decode/FfmpegModuleApi.h"
#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/ffmpeg/DopSource.h"
#include "platform/audio/decode/ffmpeg/FfmpegSource.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <atomic>
#include <cstdarg>
#include <memory>
#include <string>

namespace kavio::audio {

namespace {

// Offers FFmpeg decoding and resampling through a table of plain functions that
// kavio_ffmpeg_module() returns. openPcm() and openDop() take ownership of the input whether or
// not they succeed, and the source they return belongs to the caller. A resampler is an SwrContext
// behind an opaque pointer, made, run and freed through the same table. FFmpeg's errors go to the
// function held in logLine, which is shared by all threads.
SampleSource* openPcm(ByteInput* input, const DecodeOptions* options, int* error)
{
    std::unique_ptr<ByteInput> owned(input);
    FfmpegSource::Options o;
    o.dsdRate = options->dsdRate;
    o.network = options->network;
    return FfmpegSource::open(std::move(owned), o, *error).release();
}

SampleSource* openDop(ByteInput* input, int* error)
{
    return DopSource::open(std::unique_ptr<ByteInput>(input), *error).release();
}

// Both sides use the same layout and interleaved floats, so only the rate changes. Null when
// FFmpeg refuses the settings.
FfmpegResampler* makeResampler(int channels, int inRate, int outRate)
{
    SwrContext* swr = nullptr;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    const bool made = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, outRate, &layout, AV_SAMPLE_FMT_FLT, inRate,
                                          0, nullptr) >= 0 &&
                      swr_init(swr) >= 0;
    av_channel_layout_uninit(&layout);
    if (!made) {
        swr_free(&swr);
        return nullptr;
    }
    return reinterpret_cast<FfmpegResampler*>(swr);
}

// An upper bound that also counts samples still buffered inside, for sizing the output of
// resample().
int resampledFrames(FfmpegResampler* resampler, int inFrames)
{
    return swr_get_out_samples(reinterpret_cast<SwrContext*>(resampler), inFrames);
}

// A null `in` drains what the resampler still holds. Interleaved floats form a single plane, so
// the address of one pointer serves as the plane array.
int resample(FfmpegResampler* resampler, float* out, int outFrames, const float* in, int inFrames)
{
    auto* outPtr = reinterpret_cast<uint8_t*>(out);
    const auto* inPtr = reinterpret_cast<const uint8_t*>(in);
    return swr_convert(reinterpret_cast<SwrContext*>(resampler), &outPtr, outFrames, in ? &inPtr : nullptr,
                       in ? inFrames : 0);
}

// swr_free() clears only this local pointer; the caller's must not be used again.
void freeResampler(FfmpegResampler* resampler)
{
    auto* swr = reinterpret_cast<SwrContext*>(resampler);
    swr_free(&swr);
}

std::atomic<FfmpegLogLine> logLine{nullptr};

// FFmpeg's errors, one line each, to the program's log.
void ffmpegLog(void* avcl, int level, const char* fmt, va_list vl)
{
    // Loaded once, so the pointer tested is the pointer called.
    const FfmpegLogLine to = logLine.load();
    // Larger levels are less severe.
    if (level > AV_LOG_ERROR || !to)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    to(text.c_str());
}

} // namespace

} // namespace kavio::audio

extern "C" __attribute__((visibility("default"))) const kavio::audio::FfmpegModuleApi*
kavio_ffmpeg_module(kavio::audio::OpenInterrupt::State* interrupts, kavio::audio::FfmpegLogLine line)
{
    using namespace kavio::audio;
    if (interrupts)
        OpenInterrupt::useState(interrupts);
    if (line) {
        // Stored before the callback is installed, so the first message already finds it.
        logLine = line;
        av_log_set_callback(&ffmpegLog);
    }
    // Static, so the returned pointer stays valid. The entries are positional and must follow the
    // order of FfmpegModuleApi.
    static const FfmpegModuleApi api = {kFfmpegModuleVersion, &openPcm,  &openDop,      &makeResampler,
                                        &resampledFrames,     &resample, &freeResampler};
    return &api;
}
