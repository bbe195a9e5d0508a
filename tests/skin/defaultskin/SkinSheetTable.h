// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace kavio::test {

// One rectangle that the player cuts from a sheet of a complete skin.
struct SheetRect {
    QString sheet; // file name, e.g. "titlebar.bmp"
    QRect rect;
    QString what;
    bool mayBeFlat; // a blank cell or a single colour pixel
};

// Every rectangle a complete skin must offer, and the minimum sheet sizes.
std::vector<SheetRect> skinSheetRects();

struct SheetSize {
    QString sheet;
    int width, height;
};
std::vector<SheetSize> minimumSheetSizes();

// Pairs of rectangles (same sheet) that must look different: normal and
// pressed, lit and unlit, on and off.
struct RectPair {
    QString sheet;
    QRect a, b;
    QString what;
};
std::vector<RectPair> statePairs();

} // namespace kavio::test
