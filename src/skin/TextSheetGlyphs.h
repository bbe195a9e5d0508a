// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Sprite.h"

#include <vector>

namespace kavio {

// Glyphs of the TEXT sheet that several displays share.
class TextSheetGlyphs {
public:
    // The digits 0-9 of the second row (5 x 6 each), then the 3-pixel blank
    // cut from an empty cell of the first row: 11 sprites, none when the
    // sheet is absent.
    static std::vector<Sprite> digitsAndBlank(const SkinImage& sheet);
};

} // namespace kavio
