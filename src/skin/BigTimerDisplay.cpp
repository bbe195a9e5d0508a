// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BigTimerDisplay.h"

#include "skin/Skin.h"

namespace kavio {

namespace {
// Cuts the large timer's glyphs and places them in five cells. loadSkin builds the list in a fixed
// order, ten digits, blank, minus and blank minus, and these constants are the indexes into it.
// The sheet's width sets isEx, which decides both the size of the minus glyphs and the offsets at
// which they are drawn.
constexpr int kBlankDigit = 10;
constexpr int kMinus = 11;
constexpr int kBlankMinus = 12;
} // namespace

BigTimerDisplay::BigTimerDisplay(QWidget* parent)
    : BaseTimerDisplay(parent)
{
}

void BigTimerDisplay::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("NUMBERS"));
    isEx = sheet && sheet->width() == 108;
    std::vector<Sprite> glyphs;
    for (int i = 0; i < 10; ++i)
        glyphs.push_back(Sprite::cut(sheet, 9 * i, 0, 9, 13));
    glyphs.push_back(Sprite::cut(sheet, 90, 0, 9, 13));
    if (isEx) {
        glyphs.push_back(Sprite::cut(sheet, 99, 0, 9, 13));
        glyphs.push_back(Sprite::cut(sheet, 90, 0, 9, 13));
    } else {
        // These strips are one pixel high, unlike the full 9 x 13 minus above, so drawing shifts
        // them 6 pixels down to mid-digit.
        glyphs.push_back(Sprite::cut(sheet, 20, 6, 5, 1));
        glyphs.push_back(Sprite::cut(sheet, 9, 6, 5, 1));
    }
    numberImages = std::move(glyphs);
    update();
}

void BigTimerDisplay::drawEmpty(QPainter& painter)
{
    for (const QPoint& cell : cells)
        drawGlyph(painter, kBlankDigit, cell.x(), cell.y());
    if (isEx)
        drawGlyph(painter, kBlankDigit, cells[0].x() + 2, cells[0].y());
    else
        drawGlyph(painter, kBlankMinus, cells[0].x() + 4, cells[0].y() + 6);
}

void BigTimerDisplay::drawTime(QPainter& painter)
{
    const int m = displayMinutes();
    const int s = displaySeconds();
    if (m < 0 || s < 0)
        return;
    const auto at = [&](int glyph, int cell, int dx = 0, int dy = 0) {
        drawGlyph(painter, glyph, cells[std::size_t(cell)].x() + dx, cells[std::size_t(cell)].y() + dy);
    };
    // A time of 123:45 gives 1 here, then 2, 3, 4 and 5 in the following cells.
    if (m > 99)
        at((m / 100) % 10, 0);
    if (showsTimeLeft()) {
        if (isEx)
            at(kMinus, 0);
        else
            at(kMinus, 0, 2, 6);
    }
    at((m / 10) % 10, 1);
    at(m % 10, 2);
    at((s / 10) % 10, 3);
    at(s % 10, 4);
}

} // namespace kavio
