// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BitrateDisplay.h"

#include "platform/StringTable.h"

namespace kavio {

// Formats the number as text for screen readers and packs it into three 5-pixel cells for drawing,
// trading low digits for a unit glyph once it needs more than three digits.
QString BitrateDisplay::accessibleText() const
{
    if (!value || *value < 0)
        return {};
    return StringTable::format(StringTable::classicSkin, QStringLiteral("Control.Kbps"), *value);
}

void BitrateDisplay::drawValue(QPainter& painter, int v)
{
    int cells[3];
    // 128000 becomes 1, 2 and the ten-thousands glyph; the rest is cut off, not rounded.
    if (v >= 100000) {
        cells[0] = (v / 100000) % 10;
        cells[1] = (v / 10000) % 10;
        cells[2] = kTenThousands;
    } else if (v >= 10000) {
        cells[0] = kBlank;
        cells[1] = (v / 10000) % 10;
        cells[2] = kTenThousands;
    } else if (v >= 1000) {
        cells[0] = v / 1000;
        cells[1] = (v / 100) % 10;
        cells[2] = kThousands;
    } else {
        // 64 becomes blank, 6, 4.
        cells[0] = v >= 100 ? v / 100 : kBlank;
        cells[1] = v >= 10 ? (v / 10) % 10 : kBlank;
        cells[2] = v % 10;
    }
    for (int i = 0; i < 3; ++i)
        drawGlyph(painter, cells[i], 5 * i);
}

} // namespace kavio
