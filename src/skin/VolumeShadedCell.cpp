// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/VolumeShadedCell.h"

#include "skin/Skin.h"

namespace kavio {

// Hands the EQ_EX sheet and the numbers 1 and 30 to the inherited cutKnobs.
void VolumeShadedCell::reloadSkin(const Skin& skin) { cutKnobs(skin.sheet(QStringLiteral("EQ_EX")), 1, 30); }

} // namespace kavio
