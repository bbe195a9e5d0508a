// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SmallTimerDisplay.h"

#include "skin/Skin.h"
#include "skin/TextSheetGlyphs.h"

namespace kavio {

namespace {
// Draws minutes and seconds as sprites at fixed x positions, picking each from numberImages by
// index: a digit is its own index, and these two constants follow the digits. loadSkin must keep
// that order, appending the minus after the glyphs digitsAndBlank returns.
constexpr int kBlank = 10;
constexpr int kMinus = 11;
} // namespace

void SmallTimerDisplay::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("TEXT"));
    std::vector<Sprite> glyphs = TextSheetGlyphs::digitsAndBlank(sheet);
    glyphs.push_back(Sprite::cut(sheet, 75, 6, 3, 6));
    numberImages = std::move(glyphs);
    update();
}

void SmallTimerDisplay::drawEmpty(QPainter& painter)
{
    for (int x : {0, 4, 8, 13, 21, 26})
        drawGlyph(painter, kBlank, x, 0);
}

void SmallTimerDisplay::drawTime(QPainter& painter)
{
    const int m = displayMinutes();
    const int s = displaySeconds();
    if (m < 0 || s < 0)
        return;
    if (showsTimeLeft()) {
        // The minus sits beside the tens of minutes, or moves to 0 to make room for a hundreds
        // digit at 3. With 125 minutes left it is minus, 1, 2, 5; from 1000 on, the thousands are
        // dropped.
        if (m < 100) {
            drawGlyph(painter, kMinus, 4, 0);
        } else {
            drawGlyph(painter, kMinus, 0, 0);
            drawGlyph(painter, (m / 100) % 10, 3, 0);
        }
    } else {
        if (m < 100)
            drawGlyph(painter, kBlank, 4, 0);
        // Drawn before the hundreds digit, so the digit stays on top wherever the two overlap.
        drawGlyph(painter, kBlank, 0, 0);
        if (m >= 100)
            drawGlyph(painter, (m / 100) % 10, 3, 0);
    }
    drawGlyph(painter, (m / 10) % 10, 8, 0);
    drawGlyph(painter, m % 10, 13, 0);
    drawGlyph(painter, (s / 10) % 10, 21, 0);
    drawGlyph(painter, s % 10, 26, 0);
}

} // namespace kavio
