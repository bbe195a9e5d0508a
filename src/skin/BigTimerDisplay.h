// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/BaseTimerDisplay.h"
#include "skin/Skinnable.h"

#include <QPoint>

#include <array>

namespace kavio {

// The main window's timer in the 9 x 13 digits of NUMBERS. A sheet exactly
// 108 pixels wide (nums_ex.bmp) has a minus glyph of its own; any other
// width takes the minus from a strip of the digit 2.
class BigTimerDisplay : public BaseTimerDisplay, public Skinnable {
    Q_OBJECT
public:
    explicit BigTimerDisplay(QWidget* parent = nullptr);

    bool isEx = false;
    // The top-left corners of the five digit cells in the display: the
    // minus (or hundreds), two of minutes, two of seconds. The classic
    // places unless the skin moves them.
    std::array<QPoint, 5> cells = {QPoint(0, 0), QPoint(12, 0), QPoint(24, 0), QPoint(42, 0), QPoint(54, 0)};

    void loadSkin(const Skin& skin) override;

protected:
    void drawEmpty(QPainter& painter) override;
    void drawTime(QPainter& painter) override;
};

} // namespace kavio
