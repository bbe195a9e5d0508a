// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kavio {

// The bytes of a file that a segment stream plays (a sheet's track): from
// `startByte` up to `endByte`, in the library's byte positions of the stream.
struct AudioEngineSegment {
    uint64_t startByte = 0;
    uint64_t endByte = 0;
    bool operator==(const AudioEngineSegment&) const = default;
};

} // namespace kavio
