// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BigTimerDisplay.h"

#include "skin/Skin.h"

namespace kavio {

namespace {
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
        glyphs.push_back(Sprite::cut(sheet, 20, 6, 5, 1));
        glyphs.push_back(Sprite::cut(sheet, 9, 6, 5, 1));
    }
    numberImages = std::move(glyphs);
    update();
}

void BigTimerDisplay::drawEmpty(QPainter& painter)
{
    for (int x : {0, 12, 24, 42, 54})
        drawGlyph(painter, kBlankDigit, x, 0);
    if (isEx)
        drawGlyph(painter, kBlankDigit, 2, 0);
    else
        drawGlyph(painter, kBlankMinus, 4, 6);
}

void BigTimerDisplay::drawTime(QPainter& painter)
{
    const int m = displayMinutes();
    const int s = displaySeconds();
    if (m < 0 || s < 0)
        return;
    if (m > 99)
        drawGlyph(painter, (m / 100) % 10, 0, 0);
    if (showsTimeLeft()) {
        if (isEx)
            drawGlyph(painter, kMinus, 0, 0);
        else
            drawGlyph(painter, kMinus, 2, 6);
    }
    drawGlyph(painter, (m / 10) % 10, 12, 0);
    drawGlyph(painter, m % 10, 24, 0);
    drawGlyph(painter, (s / 10) % 10, 42, 0);
    drawGlyph(painter, s % 10, 54, 0);
}

} // namespace kavio
