// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavio::audio {

// The fixed part and the segment table of one Ogg page.
struct OggPageHeader {
    uint8_t flags = 0; // 1 continued packet, 2 first page of a stream, 4 last page
    int64_t granule = -1;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    uint8_t segments = 0;
    uint8_t lacing[255] = {};
    int64_t headerSize = 0; // 27 + segments
    int64_t bodySize = 0; // the sum of the lacing values
};

// Ogg pages read straight from a byte input: enough for the decoders' probes
// and for rewriting header packets, without libogg. Pure functions.
class OggPages {
public:
    static constexpr int64_t kMaxPageSize = 27 + 255 + 255 * 255;

    // The header of the page at `at`, read from the input (left after the
    // header); false when no page starts there.
    static bool readHeader(ByteInput& input, int64_t at, OggPageHeader& out);

    // Up to `bytes` bytes of the first packet of the stream at the input's
    // position, read from its first page; empty when no page starts there.
    // Leaves the input where it was.
    static std::string firstPacketStart(ByteInput& input, size_t bytes);

    // The page checksum over `size` bytes of a page whose checksum field is zero.
    static uint32_t checksum(const uint8_t* page, size_t size);

    // Moves the input as a C library's seek callback asks (SEEK_SET, SEEK_CUR,
    // SEEK_END); false when it can't.
    static bool seek(ByteInput& input, int64_t offset, int whence);

    // Where each channel of the order the Vorbis and Opus codecs give
    // (front left, centre, front right, ...) goes in the order the rest of
    // the player uses (WAVE's: front left, front right, centre, LFE, ...):
    // output channel i is codec channel map[i]. 1 to 8 channels.
    static const uint8_t* waveOrder(uint32_t channels);
    // Reorders `frames` interleaved frames in place from the codec's order to WAVE's.
    static void toWaveOrder(float* frames, int64_t count, uint32_t channels);

    // What a player shows for a link of a chained stream: "Artist - Title",
    // or whichever of the two is there; empty for neither.
    static std::string streamTitle(const char* artist, const char* title);
};

} // namespace kavio::audio
