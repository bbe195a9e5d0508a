// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavio::audio {

// How an output device's samples are laid out: little-endian, interleaved.
enum class SampleFormat : uint8_t {
    s16, // 16-bit signed
    s24p, // 24-bit signed in 3 bytes
    s24, // 24-bit signed in the low 3 bytes of 4
    s32, // 32-bit signed
    f32, // 32-bit float, full scale +-1
};

// The format an output is opened at, and the one it took.
struct OutputFormat {
    uint32_t rate = 44100;
    int channels = 2;
    SampleFormat sample = SampleFormat::f32;

    int bytesPerSample() const { return bytesOf(sample); }
    int64_t frameBytes() const { return static_cast<int64_t>(bytesPerSample()) * channels; }
    bool operator==(const OutputFormat&) const = default;

    static int bytesOf(SampleFormat s);
    // Significant bits of a sample (24 for both 24-bit forms).
    static int bitsOf(SampleFormat s);
    // "S16", "S24_3", "S24", "S32", "FLOAT".
    static const char* nameOf(SampleFormat s);
    // "44100 Hz, 2 ch, FLOAT".
    std::string text() const;

    // The library's KA_FORMAT_* code of a sample format and back (none for
    // an unknown code).
    static uint32_t codeOf(SampleFormat s);
    static std::optional<SampleFormat> ofCode(uint32_t code);
};

// The format a stream asks of the output while it plays: its rate and
// channels, and the sample formats that hold its samples, best first.
struct FormatWish {
    uint32_t rate = 44100;
    int channels = 2;
    std::vector<SampleFormat> samples;
};

} // namespace kavio::audio
