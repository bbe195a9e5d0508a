// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <cstddef>
#include <cstdint>

namespace kavio::audio {

// The fields of a DSF or DSDIFF header that decide how much a reader
// allocates, checked against the formats' real ranges before anything else
// reads the file: the DSD rates (DSD32 to DSD1024 of the 44.1 and 48 kHz
// families), 1 to 6 channels (DSDIFF: 1 to 8), 1 or 8 bits per sample and
// DSF's block of 4096 bytes per channel. Pure functions; any thread.
class DsdHeaderCheck {
public:
    enum class Verdict {
        NotDsd, // neither a DSF nor a DSDIFF file
        Valid,
        Invalid, // a DSD file whose header is outside the format
    };

    static bool validRate(uint64_t bitsPerSecond);

    // From the input's start; the input is left where it was.
    static Verdict check(ByteInput& input);
    static Verdict check(const uint8_t* data, size_t size);
};

} // namespace kavio::audio
