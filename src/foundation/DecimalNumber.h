// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace kavio {

// Whole numbers as the files the player reads write them (playlists, the
// skins' text files). Pure; any thread.
class DecimalNumber {
public:
    // A signed 64-bit decimal integer: an optional leading "+" or "-", then
    // ASCII digits only (leading zeros allowed). None for anything else, an
    // empty text, a sign alone and a value outside 64 bits.
    static std::optional<std::int64_t> parse(QStringView text);
};

} // namespace kavio
