// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/TextSheetGlyphs.h"

namespace kavio {

// Cuts the glyphs in such an order that a digit's value is its index and index 10 is the blank.
std::vector<Sprite> TextSheetGlyphs::digitsAndBlank(const SkinImage& sheet)
{
    std::vector<Sprite> glyphs;
    glyphs.reserve(13);
    for (int i = 0; i < 10; ++i)
        glyphs.push_back(Sprite::cut(sheet, 5 * i, 6, 5, 6));
    glyphs.push_back(Sprite::cut(sheet, 142, 0, 3, 6));
    return glyphs;
}

} // namespace kavio
