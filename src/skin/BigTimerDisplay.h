// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/BaseTimerDisplay.h"
#include "skin/Skinnable.h"

namespace kavio {

// The main window's timer in the 9 x 13 digits of NUMBERS. A sheet exactly
// 108 pixels wide (nums_ex.bmp) has a minus glyph of its own; any other
// width takes the minus from a strip of the digit 2.
class BigTimerDisplay : public BaseTimerDisplay, public Skinnable {
    Q_OBJECT
public:
    explicit BigTimerDisplay(QWidget* parent = nullptr);

    bool isEx = false;

    void loadSkin(const Skin& skin) override;

protected:
    void drawEmpty(QPainter& painter) override;
    void drawTime(QPainter& painter) override;
};

} // namespace kavio
