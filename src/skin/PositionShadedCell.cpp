// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/PositionShadedCell.h"

#include "skin/Skin.h"

namespace kavio {

void PositionShadedCell::reloadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("TITLEBAR"));
    // The background is the knob's size, not the slider's.
    backgroundImage = Sprite::cut(sheet, 0, 36, 3, 7);
    cutKnobs(sheet, 17, 36);
}

} // namespace kavio
