// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Canvas.h"

#include <QString>

namespace kavio::skingen {

// Pieces that several sheets share, so every window of the skin has the same
// title bars, buttons, knobs and indicator lights.
class SkinArt {
public:
    enum class Icon { Menu, Minimize, Close, Shade, Unshade, None };

    // A 14-pixel title bar: dark outline rows at the top and bottom, engraved
    // grip lines, and the caption centred. Active bars carry the accent.
    static void titleBar(Canvas& c, int x, int y, int width, bool active, const QString& caption);
    // A repeatable 14-high bar piece: outline rows and gradient, no side edges.
    static void barTile(Canvas& c, int x, int y, int width, bool active);
    // A 275x116 window: dark outline, bevel and the active title bar.
    static void windowBody(Canvas& c, const QString& caption);
    // A bottom-bar plate: highlight rows at the top, a shadow row at the bottom.
    static void plate(Canvas& c, const QRect& r);
    // A 9x9 title button.
    static void smallButton(Canvas& c, int x, int y, Icon icon, bool pressed);
    // A toggle: label with an indicator line under it; lit when on.
    static void toggle(Canvas& c, const QRect& r, const QString& text, bool on, bool pressed);
    // A raised knob with a grip; horizontal grip lines when vertical is false.
    static void knob(Canvas& c, const QRect& r, bool pressed, bool verticalGrip);
    // A 3x7 shade-strip knob, tinted by t (0 dim to 1 bright).
    static void miniKnob(Canvas& c, int x, int y, double t);
    // A sunken horizontal groove of height 3 across r's middle row.
    static void groove(Canvas& c, const QRect& r);
    // Colour of a level from 0 (low) to 1 (high): steel blue through cyan to mint.
    static QRgb levelColour(double t);
    // Transport icons, about 9x7, drawn at (x, y).
    static void transportIcon(Canvas& c, int x, int y, int kind, QRgb colour);
    // Width of transportIcon(kind).
    static int transportIconWidth(int kind);
};

} // namespace kavio::skingen
