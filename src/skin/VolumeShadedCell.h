// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/ShadedCell.h"

namespace kavio {

// The volume of the equalizer's shade strip (EQ_EX sheet): three knob
// sprites, no bar.
class VolumeShadedCell : public ShadedCell {
public:
    void reloadSkin(const Skin& skin) override;
};

} // namespace kavio
