// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/ffmpeg/DsfHeader.h"

#include <cstring>

namespace kavio::audio {

int64_t DsfHeader::samplesPerChannel(const uint8_t* bytes, size_t size)
{
    // "DSD " chunk (28 bytes), then "fmt ": id, size (8), version, format id,
    // channel type, channels, rate, bits, sample count (8) at offset 64.
    if (size < 72 || std::memcmp(bytes, "DSD ", 4) != 0 || std::memcmp(bytes + 28, "fmt ", 4) != 0)
        return -1;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | bytes[64 + i];
    return v > 0 && v < (uint64_t{1} << 50) ? static_cast<int64_t>(v) : -1;
}

int64_t DsfHeader::samplesPerChannel(ByteInput& input)
{
    if (!input.seekable())
        return -1;
    uint8_t head[72];
    size_t got = 0;
    while (got < sizeof head) {
        const int64_t n = input.read(head + got, static_cast<int64_t>(sizeof head - got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    input.seek(0);
    return samplesPerChannel(head, got);
}

} // namespace kavio::audio
