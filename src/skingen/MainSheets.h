// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace kavio::skingen {

// The sheets of the main window: background, title bar, buttons, sliders,
// indicators and the two digit fonts.
class MainSheets {
public:
    static QImage main();
    static QImage titleBar();
    static QImage cButtons();
    static QImage shufRep();
    static QImage monoSter();
    static QImage playPaus();
    static QImage posBar();
    static QImage volume();
    static QImage balance();
    // The 9x13 LED digits; extended adds the separate minus cell (108 wide).
    static QImage numbers(bool extended);
    // The 5x6 text cells.
    static QImage text();
};

} // namespace kavio::skingen
