// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/OutputFormat.h"

#include "platform/audio/base/KavioAudioTypes.h"

namespace kavio::audio {

// Maps each sample format to its size, significant bits, name and public code, and finds the
// format again from a code. Each switch lets its default stand for the formats not listed, f32
// among them.
int OutputFormat::bytesOf(SampleFormat s)
{
    switch (s) {
    case SampleFormat::s16:
        return 2;
    case SampleFormat::s24p:
        return 3;
    default:
        return 4;
    }
}

int OutputFormat::bitsOf(SampleFormat s)
{
    switch (s) {
    case SampleFormat::s16:
        return 16;
    case SampleFormat::s24p:
    // Both forms carry 24 bits, though bytesOf() gives 3 bytes for s24p and 4 for s24.
    case SampleFormat::s24:
        return 24;
    default:
        return 32;
    }
}

const char* OutputFormat::nameOf(SampleFormat s)
{
    switch (s) {
    case SampleFormat::s16:
        return "S16";
    case SampleFormat::s24p:
        return "S24_3";
    case SampleFormat::s24:
        return "S24";
    case SampleFormat::s32:
        return "S32";
    default:
        return "FLOAT";
    }
}

std::string OutputFormat::text() const
{
    return std::to_string(rate) + " Hz, " + std::to_string(channels) + " ch, " + nameOf(sample);
}

uint32_t OutputFormat::codeOf(SampleFormat s)
{
    switch (s) {
    case SampleFormat::s16:
        return KA_FORMAT_S16;
    case SampleFormat::s24p:
        return KA_FORMAT_S24_3;
    case SampleFormat::s24:
        return KA_FORMAT_S24;
    case SampleFormat::s32:
        return KA_FORMAT_S32;
    default:
        return KA_FORMAT_FLOAT;
    }
}

std::optional<SampleFormat> OutputFormat::ofCode(uint32_t code)
{
    // Searching through codeOf() keeps the mapping in one place, but a new format must also join
    // this list or its code gives nullopt.
    for (SampleFormat s :
         {SampleFormat::s16, SampleFormat::s24p, SampleFormat::s24, SampleFormat::s32, SampleFormat::f32})
        if (codeOf(s) == code)
            return s;
    return std::nullopt;
}

} // namespace kavio::audio
