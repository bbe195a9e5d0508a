// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/OggPages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace kavio::audio {

namespace {

// Reads Ogg page headers straight from a byte input and holds the small conversions that go with
// them. readHeader is the base: firstPacketStart uses it to look at a stream's opening packet and
// then puts the input back, so one probe after another sees the same bytes. The lookup tables are
// constant and shared, so the input's position is the only state these functions change.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const std::array<uint32_t, 256>& crcTable()
{
    // Built once, on first use. The byte enters at the top and bits are not reflected, as Ogg
    // requires. Entry 1 starts as 0x01000000, reaches 0x80000000 after seven shifts, and the
    // eighth leaves 0x04C11DB7.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

} // namespace

bool OggPages::readHeader(ByteInput& input, int64_t at, OggPageHeader& out)
{
    uint8_t h[27];
    if (input.position() != at && !input.seek(at))
        return false;
    if (!input.readFully(h, 27) || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0)
        return false;
    out.flags = h[5];
    // The granule is little-endian in bytes 6 to 13, so the loop goes from the high byte down. All
    // bits set becomes -1, Ogg's mark for a page on which no packet ends.
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = granule << 8 | h[6 + i];
    out.granule = static_cast<int64_t>(granule);
    out.serial = le32(h + 14);
    out.sequence = le32(h + 18);
    out.segments = h[26];
    if (!input.readFully(out.lacing, out.segments))
        return false;
    out.headerSize = 27 + out.segments;
    out.bodySize = 0;
    // Lacing values 255, 255 and 10 make a body of 520 bytes.
    for (int i = 0; i < out.segments; ++i)
        out.bodySize += out.lacing[i];
    return true;
}

std::string OggPages::firstPacketStart(ByteInput& input, size_t bytes)
{
    const int64_t start = input.position();
    std::string out;
    OggPageHeader page;
    if (readHeader(input, start, page) && (page.flags & 2) && page.segments > 0) {
        // A first value below 255 is the whole length of the first packet. At 255 the packet runs
        // on, and the page's body is the bound instead.
        const int64_t first = page.lacing[0] < 255 ? page.lacing[0] : page.bodySize;
        out.resize(static_cast<size_t>(std::min<int64_t>(first, static_cast<int64_t>(bytes))));
        if (!input.readFully(reinterpret_cast<uint8_t*>(out.data()), static_cast<int64_t>(out.size())))
            out.clear();
    }
    input.seek(start);
    return out;
}

uint32_t OggPages::checksum(const uint8_t* page, size_t size)
{
    const auto& table = crcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ page[i]];
    return crc;
}

bool OggPages::seek(ByteInput& input, int64_t offset, int whence)
{
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = input.position() + offset;
    else if (whence == SEEK_END) {
        // A negative size means the length is unknown, so there is no end to count from.
        if (input.size() < 0)
            return false;
        target = input.size() + offset;
    } else if (whence != SEEK_SET)
        return false;
    return target >= 0 && input.seek(target);
}

const uint8_t* OggPages::waveOrder(uint32_t channels)
{
    static const uint8_t maps[8][8] = {
        {0},
        {0, 1},
        {0, 2, 1},
        {0, 1, 2, 3},
        {0, 2, 1, 3, 4},
        {0, 2, 1, 5, 3, 4},
        {0, 2, 1, 6, 5, 3, 4},
        {0, 2, 1, 7, 5, 6, 3, 4},
    };
    return maps[std::clamp<uint32_t>(channels, 1, 8) - 1];
}

void OggPages::toWaveOrder(float* frames, int64_t count, uint32_t channels)
{
    // Mono, stereo and four channels have the same order in both layouts, and there is no map
    // above eight.
    if (channels < 3 || channels == 4 || channels > 8)
        return;
    const uint8_t* map = waveOrder(channels);
    float frame[8];
    for (int64_t i = 0; i < count; ++i, frames += channels) {
        // The frame is copied first because writing in place would overwrite channels still to be
        // read. With six channels, output 3 (LFE) comes from codec channel 5.
        for (uint32_t c = 0; c < channels; ++c)
            frame[c] = frames[map[c]];
        for (uint32_t c = 0; c < channels; ++c)
            frames[c] = frame[c];
    }
}

std::string OggPages::streamTitle(const char* artist, const char* title)
{
    const std::string a = artist ? artist : "";
    const std::string t = title ? title : "";
    if (a.empty() || t.empty())
        return a.empty() ? t : a;
    return a + " - " + t;
}

} // namespace kavio::audio
