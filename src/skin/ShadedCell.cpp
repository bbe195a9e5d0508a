// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ShadedCell.h"

#include <cmath>
#include <cstdlib>

namespace kavio {

int ShadedCell::knobIndex() const
{
    if (!(maxValue() > 0))
        return 0;
    const int max = static_cast<int>(std::trunc(maxValue()));
    // A maximum such as 0.5 passes the check above but truncates to 0, which would divide by zero.
    if (max == 0)
        return 0;
    // With a maximum of 100, value 0 gives -3 / 100 = 0, value 50 gives 147 / 100 = 1 and value
    // 100 gives 297 / 100 = 2.
    return (3 * std::abs(integerValue()) - 3) / max;
}

void ShadedCell::cutKnobs(const SkinImage& sheet, int x, int y)
{
    knobs.clear();
    for (int i = 0; i < 3; ++i)
        knobs.push_back(Sprite::cut(sheet, x + 3 * i, y, 3, 7));
}

void ShadedCell::drawBar(QPainter& painter) const { backgroundImage.draw(painter, QPointF(0, 0)); }

void ShadedCell::drawKnob(QPainter& painter) const
{
    const int index = knobIndex();
    // Before a reload there are no knobs, and a maximum of 1 with value 0 gives index -3; neither
    // draws anything.
    if (index < 0 || static_cast<std::size_t>(index) >= knobs.size())
        return;
    knobs[static_cast<std::size_t>(index)].draw(painter, knobRect().topLeft());
}

} // namespace kavio
