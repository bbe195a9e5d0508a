// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/VolumeCell.h"

namespace kavio {

// The main window's balance slider (BALANCE sheet, else the volume sheet):
// the frame by the distance from the centre, a 14 x 11 knob.
class BalanceCell : public VolumeCell {
public:
    void reloadSkin(const Skin& skin) override;
};

} // namespace kavio
