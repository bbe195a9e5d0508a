// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/mix/OutputFormat.h"

#include <cstdint>
#include <vector>

namespace kavio::audio {

// Turns the output thread's frames into the bytes of the format an output
// took, in one pass per block. Output thread only (it keeps its buffers
// between blocks).
class SampleWriter {
public:
    // Floats (full scale +-1, the format's channels) to `format`: clamped,
    // rounded to the nearest integer. The bytes stay valid until the next
    // call.
    const uint8_t* fromFloats(const float* frames, int64_t count, const OutputFormat& format);
    // Integers in the upper bits of 32 (the format's channels) to an integer
    // `format` that holds them: their upper bits, unchanged.
    const uint8_t* fromInts(const int32_t* frames, int64_t count, const OutputFormat& format);
    // DSD over PCM words (24-bit values carried exactly in floats, as many
    // channels as the format has) to a 24 or 32-bit integer format, bit for
    // bit; null for a format that can't carry them (16-bit, float).
    const uint8_t* fromWords(const float* words, int64_t frames, const OutputFormat& format);

    // Whether a format carries DSD over PCM words unchanged.
    static bool carriesWords(SampleFormat s) { return OutputFormat::bitsOf(s) >= 24 && s != SampleFormat::f32; }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace kavio::audio
