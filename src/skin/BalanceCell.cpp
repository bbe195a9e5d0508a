// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BalanceCell.h"

#include "skin/Skin.h"

namespace kavio {

// Cuts the cell's pictures from the BALANCE sheet, number i starting at (9, 15 * i), so 2 at (9,
// 30).
void BalanceCell::reloadSkin(const Skin& skin)
{
    cutSprites(
        skin.sheet(QStringLiteral("BALANCE")), [](int i) { return QPoint(9, 15 * i); }, QRect(15, 422, 14, 11),
        QRect(0, 422, 14, 11));
}

} // namespace kavio
