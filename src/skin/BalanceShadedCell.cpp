// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BalanceShadedCell.h"

#include "skin/Skin.h"

#include <cmath>

namespace kavio {

// Cuts the knob sprites for the balance strip and picks one from the value.
void BalanceShadedCell::reloadSkin(const Skin& skin) { cutKnobs(skin.sheet(QStringLiteral("EQ_EX")), 11, 30); }

int BalanceShadedCell::knobIndex() const
{
    const double range = maxValue() - minValue();
    if (!(range > 0))
        return 0;
    // With a range of 100 centred on zero, -50 gives 0, 0 gives 1 and 50 gives 2.
    return static_cast<int>(std::trunc(((range / 2 + integerValue() - 1) * 3) / range));
}

} // namespace kavio
