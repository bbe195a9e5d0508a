// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/MixrateDisplay.h"

namespace kavio {

void MixrateDisplay::drawValue(QPainter& painter, int v)
{
    drawGlyph(painter, v >= 10000 ? (v / 10000) % 10 : kBlank, 0);
    drawGlyph(painter, (v / 1000) % 10, 5);
}

} // namespace kavio
