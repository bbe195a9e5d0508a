// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/VolumeCell.h"

namespace kavio {

// An equalizer band or preamp slider (EQMAIN sheet): vertical, 28 frames in
// two rows of 14, an 11 x 11 knob placed from the integer value.
class EqualizerCell : public VolumeCell {
public:
    QSizeF knobSize() const override { return {11, 11}; }
    void reloadSkin(const Skin& skin) override;
    // (1, (h - value) x 52 / 64), h the track height, in integers.
    QRectF knobRect() const override;
};

} // namespace kavio
