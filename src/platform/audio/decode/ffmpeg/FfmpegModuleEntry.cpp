// SPDX-License-Identifier: GPL-3.0-or-later
// The module's one exported function: the FFmpeg decoders behind the plain
// interface the audio library loads.

#include "platform/audio/decode/FfmpegModuleApi.h"
#include "platform/audio/base/KavioAudioTypes.h"
#include "platform/audio/decode/ffmpeg/DopSource.h"
#include "platform/audio/decode/ffmpeg/FfmpegSource.h"

#include <memory>

namespace kavio::audio {

namespace {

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

} // namespace

} // namespace kavio::audio

extern "C" __attribute__((visibility("default"))) const kavio::audio::FfmpegModuleApi*
kavio_ffmpeg_module(kavio::audio::OpenInterrupt::State* interrupts)
{
    using namespace kavio::audio;
    if (interrupts)
        OpenInterrupt::useState(interrupts);
    static const FfmpegModuleApi api = {kFfmpegModuleVersion, &openPcm, &openDop};
    return &api;
}
