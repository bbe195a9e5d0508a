// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <cstddef>
#include <cstdint>

namespace kavio::audio {

// Walks the atom tree of an MP4 (M4A, M4B, ...) file before a parser that
// recurses into it (TagLib, FFmpeg) sees it: real files nest fewer than 20
// levels and hold a few thousand atoms; a file that nests deeper or holds
// more is refused, so no parser overflows its stack or builds millions of
// atom objects. Iterative, reads only the 8 or 16 header bytes of each atom.
// Pure functions over bytes; any thread.
class Mp4AtomWalk {
public:
    static constexpr int kMaxDepth = 24;
    static constexpr int64_t kMaxAtoms = 50'000;

    enum class Verdict {
        NotMp4, // does not start with an MP4 atom
        Fine, // within the bounds (damage past them is the parser's business)
        TooDeep,
        TooMany,
    };

    // From the input's start; the input is left at its start.
    static Verdict check(ByteInput& input);
    static Verdict check(const uint8_t* data, size_t size);
    // Whether a parser may be given the file.
    static bool acceptable(Verdict v) { return v == Verdict::NotMp4 || v == Verdict::Fine; }
};

} // namespace kavio::audio
