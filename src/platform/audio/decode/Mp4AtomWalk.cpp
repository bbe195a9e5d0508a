// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/Mp4AtomWalk.h"

#include "platform/audio/decode/FileInput.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace kavio::audio {

namespace {

// The atoms parsers descend into, and the bytes before their first child.
int childOffset(const char* type)
{
    static const char* const plain[] = {"moov", "udta", "mdia", "ilst", "stbl", "minf", "moof", "traf",
                                        "trak", "edts", "dinf", "mvex", "sinf", "schi", "tref", "gmhd"};
    const std::string_view t(type, 4);
    for (const char* p : plain)
        if (t == p)
            return 0;
    if (t == "meta")
        return 4; // version and flags
    if (t == "stsd")
        return 8; // version, flags, entry count
    // Every other atom is a leaf: check() steps over its body unread.
    return -1;
}

bool plausibleFirst(const char* type)
{
    static const char* const first[] = {"ftyp", "moov", "free", "skip", "wide", "mdat", "pnot", "uuid"};
    const std::string_view t(type, 4);
    for (const char* f : first)
        if (t == f)
            return true;
    return false;
}

uint64_t be(const uint8_t* p, int n)
{
    // Big-endian, for n up to 8: the bytes 00 00 01 20 give 288.
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

Mp4AtomWalk::Verdict Mp4AtomWalk::check(ByteInput& input)
{
    if (!input.seekable())
        return Verdict::NotMp4;
    const int64_t start = input.position();
    const int64_t size = input.size();
    struct Level {
        int64_t end;
    };
    // The end offsets of the file and of each container now open, innermost last: this stack takes
    // the place of recursion. With an unknown size the outermost end is INT64_MAX, so a failed
    // read ends the walk instead.
    std::vector<Level> levels;
    levels.push_back({size >= 0 ? size : INT64_MAX});
    int64_t at = start;
    int64_t atoms = 0;
    Verdict verdict = Verdict::Fine;
    while (!levels.empty()) {
        const int64_t end = levels.back().end;
        // No room for another header: close this level and go on behind it, at the parent's next
        // child.
        if (at + 8 > end) {
            at = end;
            levels.pop_back();
            continue;
        }
        uint8_t h[16];
        if (!input.readAt(at, h, 8))
            break;
        char type[4];
        std::memcpy(type, h + 4, 4);
        if (atoms == 0 && !plausibleFirst(type)) {
            verdict = Verdict::NotMp4;
            break;
        }
        if (++atoms > kMaxAtoms) {
            verdict = Verdict::TooMany;
            break;
        }
        uint64_t length = be(h, 4);
        int64_t header = 8;
        if (length == 1) {
            // The 64-bit length follows the type. This read goes on from where readAt left the
            // input, 8 bytes into the atom.
            if (!input.readFully(h + 8, 8))
                break;
            length = be(h + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = static_cast<uint64_t>(end - at); // to the end of its parent
        }
        // Compared unsigned, so a 64-bit length too large for int64_t is caught before the cast
        // below. As a length is at least 8 here, each round moves forward and the loop ends.
        if (length < static_cast<uint64_t>(header) || length > static_cast<uint64_t>(end - at))
            break; // damaged: the parsers stop here too
        const int64_t atomEnd = at + static_cast<int64_t>(length);
        const int offset = childOffset(type);
        // A container too short for its own fields is stepped over like a leaf: a "meta" of 10
        // bytes can't hold 8 + 4.
        if (offset >= 0 && at + header + offset <= atomEnd) {
            // levels counts the file itself too, so 24 nested containers pass and the 25th is
            // refused.
            if (static_cast<int>(levels.size()) > kMaxDepth) {
                verdict = Verdict::TooDeep;
                break;
            }
            at += header + offset;
            levels.push_back({atomEnd});
            continue;
        }
        at = atomEnd;
    }
    input.seek(start);
    return verdict;
}

Mp4AtomWalk::Verdict Mp4AtomWalk::check(const uint8_t* data, size_t size)
{
    MemoryInput input(data, static_cast<int64_t>(size));
    return check(input);
}

} // namespace kavio::audio
