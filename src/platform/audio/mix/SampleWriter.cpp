// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/SampleWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kavio::audio {

namespace {

// Converts blocks of interleaved samples into the packed bytes of an output format, from floats,
// from 32-bit integers or from 24-bit words carried in floats. The three conversions share one
// buffer that is resized on use, so the bytes of one call are overwritten by the next. Float
// output skips the buffer and hands the input pointer back, which then lives as long as the
// caller's block. Two helpers do the per-sample work: one scales, clamps and rounds, the other
// stores the low three bytes, least significant first.
int32_t toInt(float v, float scale, float max)
{
    const float s = std::clamp(v * scale, -scale, max);
    return static_cast<int32_t>(std::lrintf(s));
}

void put24(uint8_t* dst, int32_t v)
{
    dst[0] = static_cast<uint8_t>(v);
    dst[1] = static_cast<uint8_t>(v >> 8);
    dst[2] = static_cast<uint8_t>(v >> 16);
}

} // namespace

const uint8_t* SampleWriter::fromFloats(const float* in, int64_t frames, const OutputFormat& format)
{
    const int64_t samples = frames * format.channels;
    if (format.sample == SampleFormat::f32)
        return reinterpret_cast<const uint8_t*>(in); // taken as it is
    bytes_.resize(static_cast<size_t>(samples * format.bytesPerSample()));
    uint8_t* dst = bytes_.data();
    switch (format.sample) {
    case SampleFormat::s32:
        for (int64_t i = 0; i < samples; ++i) {
            // Worked out in double, since INT32_MAX has no exact float: +1.0 gives 2147483648, one
            // too many, and is clamped to 2147483647 before the cast.
            const auto v = static_cast<int32_t>(
                std::clamp<double>(std::lrint(in[i] * 2147483648.0), INT32_MIN, INT32_MAX));
            std::memcpy(dst + i * 4, &v, 4);
        }
        break;
    case SampleFormat::s16:
        for (int64_t i = 0; i < samples; ++i) {
            // +1.0 gives 32768 and is clamped to 32767; -1.0 reaches -32768 exactly.
            const auto v = static_cast<int16_t>(toInt(in[i], 32768.0f, 32767.0f));
            std::memcpy(dst + i * 2, &v, 2);
        }
        break;
    case SampleFormat::s24:
        for (int64_t i = 0; i < samples; ++i) {
            // The value fills a 4-byte slot with its sign extended: -1.0 is stored as 0xFF800000.
            const int32_t v = toInt(in[i], 8388608.0f, 8388607.0f);
            std::memcpy(dst + i * 4, &v, 4);
        }
        break;
    default: // s24p
        for (int64_t i = 0; i < samples; ++i)
            put24(dst + i * 3, toInt(in[i], 8388608.0f, 8388607.0f));
        break;
    }
    return bytes_.data();
}

const uint8_t* SampleWriter::fromInts(const int32_t* in, int64_t frames, const OutputFormat& format)
{
    const int64_t samples = frames * format.channels;
    bytes_.resize(static_cast<size_t>(samples * format.bytesPerSample()));
    uint8_t* dst = bytes_.data();
    switch (format.sample) {
    case SampleFormat::s16:
        for (int64_t i = 0; i < samples; ++i) {
            // Cut, not rounded: 0x12345678 becomes 0x1234.
            const auto v = static_cast<int16_t>(in[i] >> 16);
            std::memcpy(dst + i * 2, &v, 2);
        }
        break;
    case SampleFormat::s24:
        for (int64_t i = 0; i < samples; ++i) {
            const int32_t v = in[i] >> 8;
            std::memcpy(dst + i * 4, &v, 4);
        }
        break;
    case SampleFormat::s24p:
        for (int64_t i = 0; i < samples; ++i)
            put24(dst + i * 3, in[i] >> 8);
        break;
    default: // s32 (float never takes integers as they are)
        std::memcpy(dst, in, static_cast<size_t>(samples) * 4);
        break;
    }
    return bytes_.data();
}

const uint8_t* SampleWriter::fromWords(const float* words, int64_t frames, const OutputFormat& format)
{
    // Refused before the buffer is resized, so the bytes of an earlier call stay as they are.
    if (!carriesWords(format.sample))
        return nullptr;
    const int64_t samples = frames * format.channels;
    const int bytes = format.bytesPerSample();
    bytes_.resize(static_cast<size_t>(samples * bytes));
    for (int64_t i = 0; i < samples; ++i) {
        // Scaling by 2^23 restores the word, and the mask drops the sign extension: -0.5 gives
        // -4194304, which becomes 0xC00000.
        const int32_t w = static_cast<int32_t>(std::lrint(words[i] * 8388608.0f)) & 0xFFFFFF;
        uint8_t* dst = bytes_.data() + i * bytes;
        if (format.sample == SampleFormat::s32) {
            const uint32_t s = static_cast<uint32_t>(w) << 8;
            std::memcpy(dst, &s, 4);
        } else if (format.sample == SampleFormat::s24) {
            // The top byte of the slot is zero here, not a copy of the sign.
            const auto s = static_cast<uint32_t>(w);
            std::memcpy(dst, &s, 4);
        } else {
            put24(dst, w);
        }
    }
    return bytes_.data();
}

} // namespace kavio::audio
