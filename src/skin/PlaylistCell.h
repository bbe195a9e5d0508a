// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SliderCell.h"

namespace kavio {

// The playlist window's scroll bar (PLEDIT sheet): no bar, an 8 x 18 knob
// with the maximum value at the top. Its integer value counts from the top
// (0 = top, maximum = bottom); the playlist list works only with it.
class PlaylistCell : public SliderCell {
public:
    QSizeF knobSize() const override { return {8, 18}; }
    void reloadSkin(const Skin& skin) override;
    QRectF knobRect() const override;
    // Draws nothing: what lies beneath shows.
    void drawBar(QPainter& painter) const override;
    // maximum - value, truncated toward zero.
    int integerValue() const override;
    void setIntegerValue(int v) override;
};

} // namespace kavio
