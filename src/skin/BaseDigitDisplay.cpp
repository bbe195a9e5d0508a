// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BaseDigitDisplay.h"

#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"
#include "skin/TextSheetGlyphs.h"

namespace kavio {

// Keeps a glyph list cut from the skin's text sheet and paints an optional number with it. Setting
// a value or loading a skin only schedules a repaint; draw then filters out absent and negative
// values before it hands the number to the subclass's drawValue.
BaseDigitDisplay::BaseDigitDisplay(QWidget* parent)
    : View(parent)
{
}

void BaseDigitDisplay::setValue(std::optional<int> newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    update();
    SkinAccessibility::nameChanged(this);
}

void BaseDigitDisplay::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("TEXT"));
    std::vector<Sprite> glyphs = TextSheetGlyphs::digitsAndBlank(sheet);
    // These two must land at indexes 11 and 12, after the digits and the blank.
    glyphs.push_back(Sprite::cut(sheet, 35, 0, 5, 6));
    glyphs.push_back(Sprite::cut(sheet, 10, 0, 5, 6));
    numberImages = std::move(glyphs);
    update();
}

void BaseDigitDisplay::draw(QPainter& painter)
{
    if (numberImages.empty() || !value || *value < 0)
        return;
    drawValue(painter, *value);
}

void BaseDigitDisplay::drawValue(QPainter&, int) { }

void BaseDigitDisplay::drawGlyph(QPainter& painter, int glyph, int x) const
{
    if (glyph >= 0 && std::size_t(glyph) < numberImages.size())
        numberImages[std::size_t(glyph)].draw(painter, QPointF(x, 0));
}

} // namespace kavio
