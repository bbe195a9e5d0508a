// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/PositionSliderCell.h"

#include "skin/Skin.h"

namespace kavio {

void PositionSliderCell::reloadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("POSBAR"));
    backgroundImage = Sprite::cut(sheet, 0, 0, 249, 10);
    // The background covers columns 0 to 248 and this cut starts at 248, so both include that
    // column.
    knobNormalImage = Sprite::cut(sheet, 248, 0, 29, 10);
    knobPressedImage = Sprite::cut(sheet, 278, 0, 29, 10);
}

// Drawn unscaled from the top-left corner.
void PositionSliderCell::drawBar(QPainter& painter) const { backgroundImage.draw(painter, QPointF(0, 0)); }

} // namespace kavio
