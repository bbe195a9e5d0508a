// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <cstddef>
#include <cstdint>

namespace kavio::audio {

// The exact length of a DSF file: its fmt chunk's sample count per channel
// (the data chunk is padded to whole blocks). Pure over the first bytes.
class DsfHeader {
public:
    // Samples (bits) per channel, or -1 when the bytes are not a DSF header.
    static int64_t samplesPerChannel(const uint8_t* bytes, size_t size);
    // Reads the header from the input's start and rewinds it.
    static int64_t samplesPerChannel(ByteInput& input);
};

} // namespace kavio::audio
