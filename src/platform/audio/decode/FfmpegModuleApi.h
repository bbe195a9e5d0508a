// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the FFmpeg decoder module (libkavio-ffmpeg.so in the private library
// folder) hands the library. The module is loaded on the first file or
// stream the built-in decoders before it don't take, so a process that
// plays only those never maps FFmpeg's demuxers and codecs (and the many
// libraries they pull in). Built from the same sources as the library; the
// version only guards against a stale module beside a newer program.

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/OpenInterrupt.h"
#include "platform/audio/decode/SampleSource.h"

#include <cstdint>

namespace kavio::audio {

inline constexpr uint32_t kFfmpegModuleVersion = 2;
inline constexpr const char* kFfmpegModuleFile = "libkavio-ffmpeg.so";
inline constexpr const char* kFfmpegModuleEntry = "kavio_ffmpeg_module";

struct FfmpegModuleApi {
    uint32_t version; // kFfmpegModuleVersion
    // Opens `input` (taken in every case) as PCM: any format of the demuxer
    // whitelist, DSD converted to PCM at options->dsdRate. Null with `error`.
    SampleSource* (*open)(ByteInput* input, const DecodeOptions* options, int* error);
    // Opens a DSF or DSDIFF file as DSD over PCM words (takes `input`).
    SampleSource* (*openDop)(ByteInput* input, int* error);
};

// The module's one exported function. `interrupts` is the program's open
// interrupt state, which the module's opens then follow.
using FfmpegModuleEntry = const FfmpegModuleApi* (*)(OpenInterrupt::State* interrupts);

} // namespace kavio::audio
