// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace kavio {

// What an animated cursor file holds.
struct AniCursorData {
    std::uint32_t displayRate = 0; // header rate, sixtieths of a second
    std::optional<std::vector<std::uint32_t>> rates; // per-frame delays ("rate")
    std::optional<std::vector<std::uint32_t>> sequence; // steps of frame numbers ("seq ")
    std::vector<QByteArray> frames; // CUR/ICO pictures ("LIST" "fram")
};

// Reads an ANI file: "RIFF", a non-zero size, "ACON", then chunks ("anih",
// "rate", "seq ", "LIST" "fram", others skipped by size; no pad bytes). The
// bytes are untrusted: every read is bounds-checked, value counts are bounded
// by the bytes left, at most kMaxFrames pictures are kept, and a file cut
// short after the header keeps what was read before the cut. Pure; any thread.
class AniCursorReader {
public:
    static constexpr std::size_t kMaxFrames = 256;

    // None when the bytes are not an animated cursor.
    static std::optional<AniCursorData> read(QByteArrayView bytes);
};

} // namespace kavio
