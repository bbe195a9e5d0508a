// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <cstdint>

namespace kavio::audio {

// The ID3v2 tag at the start of an input, looked at only so far as to count
// its frames. FFmpeg stores every frame of such a tag in a dictionary whose
// inserts search it whole, so a tag of 100,000 small frames keeps an open
// busy for half a minute in code nothing can interrupt. A tag with more
// frames than any real one is hidden from FFmpeg (it is skipped: the tags
// the program shows are read by TagLib anyway). Decoding thread.
class LeadingId3Tag {
public:
    // More frames than this and the tag is skipped.
    static constexpr int kMaxFrames = 8192;

    // The length of the whole tag (header, frames, padding, footer) when it
    // holds more than `maxFrames` frames, else 0 (also for no tag, a tag
    // that can't be walked, and an input that can't seek). Reads only the
    // frame headers, at most maxFrames + 1 of them; leaves the input at 0.
    static int64_t oversizedLength(ByteInput& input, int maxFrames = kMaxFrames);
};

} // namespace kavio::audio
