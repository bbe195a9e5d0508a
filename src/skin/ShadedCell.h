// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SliderCell.h"

#include <vector>

namespace kavio {

// The base of the shade-strip sliders: a 3 x 7 knob, one of three sprites
// picked by value (no pressed look), and an optional background sprite.
class ShadedCell : public SliderCell {
public:
    Sprite backgroundImage;
    // Three entries after a reload; empty before.
    std::vector<Sprite> knobs;

    QSizeF knobSize() const override { return {3, 7}; }
    // (3 x |integer value| - 3) / integer part of the maximum; 0 when the
    // maximum is not above 0.
    virtual int knobIndex() const;
    void drawBar(QPainter& painter) const override;
    void drawKnob(QPainter& painter) const override;

protected:
    void cutKnobs(const SkinImage& sheet, int x, int y);
};

} // namespace kavio
