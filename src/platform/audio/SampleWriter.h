// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/OutputFormat.h"

#include <cstdint>
#include <vector>

namespace kavio::audio {

// Turns the output thread's float frames into the bytes of the format an
// output took, in one pass per block. Output thread only (it keeps its
// buffers between blocks).
class SampleWriter {
public:
    // Stereo floats (full scale +-1) to `format`: clamped, rounded to the
    // nearest integer; a mono device gets the mean of both sides, more
    // channels get the pair first and silence after it. The bytes stay
    // valid until the next call.
    const uint8_t* fromStereo(const float* stereo, int64_t frames, const OutputFormat& format);
    // DSD over PCM words (24-bit values carried exactly in floats, as many
    // channels as the format has) to a 24 or 32-bit integer format, bit for
    // bit; null for a format that can't carry them (16-bit, float).
    const uint8_t* fromWords(const float* words, int64_t frames, const OutputFormat& format);

    // Whether a format carries DSD over PCM words unchanged.
    static bool carriesWords(SampleFormat s) { return OutputFormat::bitsOf(s) >= 24 && s != SampleFormat::f32; }

private:
    std::vector<float> spread_;
    std::vector<uint8_t> bytes_;
};

} // namespace kavio::audio
