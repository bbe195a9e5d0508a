// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SliderCell.h"

namespace kavio {

// The main window's position bar (POSBAR sheet): a 249 x 10 background and a
// 29 x 10 knob.
class PositionSliderCell : public SliderCell {
public:
    Sprite backgroundImage;

    QSizeF knobSize() const override { return {29, 10}; }
    void reloadSkin(const Skin& skin) override;
    void drawBar(QPainter& painter) const override;
    bool showsValueOnlyInKnob() const override { return true; }
};

} // namespace kavio
