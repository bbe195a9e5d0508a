// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the FFmpeg module (libkavio-ffmpeg.so in the private library folder)
// hands the library: its decoders and its resampler. It is the only way to
// FFmpeg: the module is loaded on the first file or stream the built-in
// decoders before it don't take, or the first channel whose rate differs
// from the output's, so a process that plays only those formats at the
// output's rate never maps FFmpeg (and the many libraries its utility and
// resampling libraries pull in: hardware video, OpenCL, OpenMP). Built from
// the same sources as the library; the version only guards against a stale
// module beside a newer program.

#include "platform/audio/decode/ByteInput.h"
#include "platform/audio/decode/Decoders.h"
#include "platform/audio/decode/OpenInterrupt.h"
#include "platform/audio/decode/SampleSource.h"

#include <cstdint>

namespace kavio::audio {

// A resampler of the module's; opaque to the library.
struct FfmpegResampler;

inline constexpr uint32_t kFfmpegModuleVersion = 3;
inline constexpr const char* kFfmpegModuleFile = "libkavio-ffmpeg.so";
inline constexpr const char* kFfmpegModuleEntry = "kavio_ffmpeg_module";

struct FfmpegModuleApi {
    uint32_t version; // kFfmpegModuleVersion
    // Opens `input` (taken in every case) as PCM: any format of the demuxer
    // whitelist, DSD converted to PCM at options->dsdRate. Null with `error`.
    SampleSource* (*open)(ByteInput* input, const DecodeOptions* options, int* error);
    // Opens a DSF or DSDIFF file as DSD over PCM words (takes `input`).
    SampleSource* (*openDop)(ByteInput* input, int* error);
    // A resampler of interleaved float frames of `channels` channels from
    // `inRate` to `outRate`; null when FFmpeg refuses them.
    FfmpegResampler* (*makeResampler)(int channels, int inRate, int outRate);
    // At most how many frames converting `inFrames` more gives.
    int (*resampledFrames)(FfmpegResampler* resampler, int inFrames);
    // Converts `inFrames` frames of `in` (with `in` null: what it still
    // holds) into at most `outFrames` frames at `out`; the frames written,
    // negative on failure.
    int (*resample)(FfmpegResampler* resampler, float* out, int outFrames, const float* in, int inFrames);
    void (*freeResampler)(FfmpegResampler* resampler);
};

// Where the module sends FFmpeg's error lines (without the line end).
using FfmpegLogLine = void (*)(const char* line);

// The module's one exported function. `interrupts` is the program's open
// interrupt state, which the module's opens then follow; `logLine` takes
// FFmpeg's errors.
using FfmpegModuleEntry = const FfmpegModuleApi* (*)(OpenInterrupt::State* interrupts, FfmpegLogLine logLine);

} // namespace kavio::audio
