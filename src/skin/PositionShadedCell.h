// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/ShadedCell.h"

namespace kavio {

// The position bar of the main window's shade strip (TITLEBAR sheet): a
// 3 x 7 background at the left end and three knob sprites.
class PositionShadedCell : public ShadedCell {
public:
    void reloadSkin(const Skin& skin) override;
    bool showsValueOnlyInKnob() const override { return true; }
};

} // namespace kavio
