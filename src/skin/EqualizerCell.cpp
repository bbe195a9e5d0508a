// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/EqualizerCell.h"

#include "skin/Skin.h"

namespace kavio {

// Gives the inherited slider cell its frame and knob positions; frame 14 starts the second row at
// (13, 229).
void EqualizerCell::reloadSkin(const Skin& skin)
{
    cutSprites(
        skin.sheet(QStringLiteral("EQMAIN")),
        [](int i) { return i < 14 ? QPoint(13 + 15 * i, 164) : QPoint(13 + 15 * (i - 14), 229); },
        QRect(0, 164, 11, 11), QRect(0, 176, 11, 11));
}

QRectF EqualizerCell::knobRect() const
{
    const int h = static_cast<int>(trackSize().height());
    // Multiplying before dividing keeps the precision: 32 below a height of 64 gives y 26.
    const int y = ((h - integerValue()) * 52) / 64;
    return {1, double(y), 11, 11};
}

} // namespace kavio
