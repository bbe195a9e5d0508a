// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/MixrateDisplay.h"

#include "platform/StringTable.h"

namespace kavio {

// Draws a rate in hertz as two glyphs and words it in whole kilohertz.
QString MixrateDisplay::accessibleText() const
{
    if (!value || *value < 0)
        return {};
    return StringTable::format(StringTable::classicSkin, QStringLiteral("Control.Kilohertz"), *value / 1000);
}

void MixrateDisplay::drawValue(QPainter& painter, int v)
{
    // Below 10000 the tens place is blank, not 0; 192000 shows 92.
    drawGlyph(painter, v >= 10000 ? (v / 10000) % 10 : kBlank, 0);
    drawGlyph(painter, (v / 1000) % 10, 5);
}

} // namespace kavio
