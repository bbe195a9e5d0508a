// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/ShadedCell.h"

namespace kavio {

// The balance of the equalizer's shade strip (EQ_EX sheet): the left, centre
// or right knob sprite by value, no bar.
class BalanceShadedCell : public ShadedCell {
public:
    void reloadSkin(const Skin& skin) override;
    // ((range / 2 + value - 1) x 3) / range, truncated toward zero; 0 for
    // an empty range.
    int knobIndex() const override;
};

} // namespace kavio
