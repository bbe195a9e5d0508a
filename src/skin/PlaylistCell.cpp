// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/PlaylistCell.h"

#include "skin/Skin.h"

#include <cmath>

namespace kavio {

void PlaylistCell::reloadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("PLEDIT"));
    knobNormalImage = Sprite::cut(sheet, 52, 53, 8, 18);
    knobPressedImage = Sprite::cut(sheet, 61, 53, 8, 18);
}

// A higher value moves the knob up: with a track 118 high and a range of 0 to 100, 100 pixels are
// free, so value 25 gives y = 75 and value 100 gives y = 0.
QRectF PlaylistCell::knobRect() const
{
    const double range = maxValue() - minValue();
    // Written as a negation so that a NaN range also stops here, before the division.
    if (!(range > 0))
        return {0, 0, 8, 18};
    const double fraction = doubleValue() / range;
    const double free = trackSize().height() - 18;
    return {0, std::trunc(free - fraction * free), 8, 18};
}

void PlaylistCell::drawBar(QPainter&) const { }

int PlaylistCell::integerValue() const { return static_cast<int>(std::trunc(maxValue() - doubleValue())); }

void PlaylistCell::setIntegerValue(int v) { setDoubleValue(maxValue() - v); }

} // namespace kavio
