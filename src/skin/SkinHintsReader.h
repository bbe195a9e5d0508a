// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SkinHints.h"

#include <QString>

namespace kavio {

// Reads a skin's skin.hints into SkinHints. The file is an INI text: lines
// split at every newline, blanks around keys and values dropped, blank lines
// and lines starting with "#", ";" or "//" skipped, "[name]" opens a
// section. Keys count in the "[skin]" section and before any section, and
// are matched without regard to case; the first line of a key whose value
// reads wins. Places and sizes are decimal integers (places within
// +-kMaxCoordinate, sizes within kMinMainSide .. kMaxMainSide, the title's
// width within 1 .. kMaxMainSide); flags are integers (0 is off) or
// true/false, yes/no; colours are "#RRGGBB" as in pledit.txt. Anything else,
// unknown keys and values out of range, is skipped, keeping the classic
// value. Never fails. Pure; any thread.
class SkinHintsReader {
public:
    static constexpr int kMaxCoordinate = 4096;
    static constexpr int kMinMainSide = 14;
    static constexpr int kMaxMainSide = 2048;

    static SkinHints parse(const QString& text);
};

} // namespace kavio
