// SPDX-License-Identifier: GPL-3.0-or-later
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace kavio::skingen::palette {

// Blends red, green and blue separately, rounding each to nearest; t is clamped first and the
// result is opaque whatever the input alphas.
QRgb mix(QRgb a, QRgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

} // namespace kavio::skingen::palette
