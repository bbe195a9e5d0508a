// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/BaseTimerDisplay.h"
#include "skin/Skinnable.h"

namespace kavio {

// The timer of the shaded main window and of the playlist window, in the
// 5 x 6 digits of TEXT.
class SmallTimerDisplay : public BaseTimerDisplay, public Skinnable {
    Q_OBJECT
public:
    using BaseTimerDisplay::BaseTimerDisplay;

    void loadSkin(const Skin& skin) override;

protected:
    void drawEmpty(QPainter& painter) override;
    void drawTime(QPainter& painter) override;
};

} // namespace kavio
