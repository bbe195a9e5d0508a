// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/ffmpeg/LeadingId3Tag.h"

namespace kavio::audio {

namespace {

// Measures an ID3v2 tag at the start of a seekable input when it holds more frames than allowed.
// oversizedLength checks the ten header bytes and works out where the frames begin and end;
// countFrames then hops from one frame header to the next by the sizes they declare, without
// reading their contents. Each read seeks to its own offset first, and a failed or short one ends
// the walk.
bool readExactly(ByteInput& in, int64_t at, uint8_t* buf, int64_t size)
{
    if (!in.seek(at))
        return false;
    int64_t got = 0;
    while (got < size) {
        const int64_t n = in.read(buf + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// Seven bits count in each byte: 00 00 02 01 is 2 * 128 + 1 = 257, where plain32 would give 513.
int64_t syncsafe(const uint8_t* b)
{
    return (int64_t(b[0] & 0x7F) << 21) | (int64_t(b[1] & 0x7F) << 14) | (int64_t(b[2] & 0x7F) << 7) | (b[3] & 0x7F);
}

int64_t plain32(const uint8_t* b)
{
    return (int64_t(b[0]) << 24) | (int64_t(b[1]) << 16) | (int64_t(b[2]) << 8) | b[3];
}

bool isFrameIdByte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Counts the frames of the tag body [start, end), stopping past `limit`.
int countFrames(ByteInput& in, int version, int64_t start, int64_t end, int limit)
{
    const int headerSize = version == 2 ? 6 : 10;
    const int idSize = version == 2 ? 3 : 4;
    int frames = 0;
    int64_t at = start;
    uint8_t h[10];
    // The count may reach limit + 1, which is enough to prove that there are too many.
    while (at + headerSize <= end && frames <= limit) {
        if (!readExactly(in, at, h, headerSize))
            break;
        bool valid = true;
        for (int i = 0; i < idSize; ++i)
            valid = valid && isFrameIdByte(h[i]);
        if (!valid)
            break; // padding, or bytes we can't walk
        int64_t size = 0;
        if (version == 2)
            size = (int64_t(h[3]) << 16) | (int64_t(h[4]) << 8) | h[5];
        else if (version == 4)
            size = syncsafe(h + 4);
        else
            size = plain32(h + 4);
        ++frames;
        // Sizes are never negative, so each step moves on by at least a header, and a size
        // reaching past the end stops the loop.
        at += headerSize + size;
    }
    return frames;
}

} // namespace

int64_t LeadingId3Tag::oversizedLength(ByteInput& input, int maxFrames)
{
    if (!input.seekable())
        return 0;
    uint8_t header[10];
    int64_t length = 0;
    // A size byte with its top bit set can't belong to an ID3v2 header, so such bytes are not
    // taken for a tag.
    if (readExactly(input, 0, header, 10) && header[0] == 'I' && header[1] == 'D' && header[2] == '3' &&
        header[3] >= 2 && header[3] <= 4 && header[4] != 0xFF &&
        ((header[6] | header[7] | header[8] | header[9]) & 0x80) == 0) {
        const int version = header[3];
        const uint8_t flags = header[5];
        const int64_t bodyEnd = 10 + syncsafe(header + 6);
        int64_t bodyStart = 10;
        if (version >= 3 && (flags & 0x40)) {
            uint8_t ext[4];
            // The size of a 2.4 extended header includes its own four bytes; that of a 2.3 one
            // doesn't, so they are added.
            if (readExactly(input, 10, ext, 4))
                bodyStart += version == 4 ? syncsafe(ext) : 4 + plain32(ext);
        }
        const bool footer = version == 4 && (flags & 0x10);
        // A tag unsynchronised as a whole (2.2, 2.3) can't be walked on
        // its raw bytes; it is left to FFmpeg.
        const bool walkable = !(version < 4 && (flags & 0x80));
        if (walkable && bodyStart < bodyEnd && countFrames(input, version, bodyStart, bodyEnd, maxFrames) > maxFrames)
            length = bodyEnd + (footer ? 10 : 0);
    }
    input.seek(0);
    return length;
}

} // namespace kavio::audio
