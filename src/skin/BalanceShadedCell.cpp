#include "skin/BalanceShadedCell.h"

#include "skin/SkinImages.h"

#include <cmath>

namespace kavio {

void BalanceShadedCell::reloadSkin() { cutKnobs(skinImage(QStringLiteral("EQ_EX")), 11, 30); }

int BalanceShadedCell::knobIndex() const
{
    const double range = maxValue() - minValue();
    if (!(range > 0))
        return 0;
    return static_cast<int>(std::trunc(((range / 2 + integerValue() - 1) * 3) / range));
}

} // namespace kavio
