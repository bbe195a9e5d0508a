// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>

// The colours of the built-in skin: a graphite body, a cool cyan accent and
// mint LED displays. Every sheet takes its colours from here so the windows
// look like one product.
namespace kavio::skingen::palette {

// Body, from the deepest shadow to the brightest bevel.
inline constexpr QRgb shadow = 0xff0c0d10;
inline constexpr QRgb bodyDeep = 0xff1a1d22;
inline constexpr QRgb bodyDark = 0xff22252b;
inline constexpr QRgb body = 0xff2b2f37;
inline constexpr QRgb bodyLight = 0xff363b45;
inline constexpr QRgb bevelLight = 0xff4c5462;
inline constexpr QRgb bevelBright = 0xff66707f;

// Raised controls.
inline constexpr QRgb faceTop = 0xff3d434e;
inline constexpr QRgb faceBottom = 0xff2c3139;
inline constexpr QRgb pressedTop = 0xff1b1e23;
inline constexpr QRgb pressedBottom = 0xff25292f;

// Labels printed on the body.
inline constexpr QRgb label = 0xff8d97a7;
inline constexpr QRgb labelDim = 0xff5a6270;
inline constexpr QRgb labelBright = 0xffd3dbe6;

// The accent.
inline constexpr QRgb accent = 0xff3ec1ec;
inline constexpr QRgb accentBright = 0xff9be6ff;
inline constexpr QRgb accentDim = 0xff1f5f78;
inline constexpr QRgb accentDeep = 0xff143a4a;

// LED displays.
inline constexpr QRgb lcd = 0xff091215;
inline constexpr QRgb lcdEdge = 0xff040708;
inline constexpr QRgb lcdGhost = 0xff11252a;
inline constexpr QRgb lcdGrid = 0xff16303a;
inline constexpr QRgb led = 0xff5cf0d0;
inline constexpr QRgb ledBright = 0xffb4fff0;
inline constexpr QRgb ledDim = 0xff2f8f7c;

// Icons on buttons.
inline constexpr QRgb icon = 0xffc3ccd8;
inline constexpr QRgb iconPressed = 0xff7fd9f5;

// Colour channel mix of a and b, t from 0 (a) to 1 (b).
QRgb mix(QRgb a, QRgb b, double t);

} // namespace kavio::skingen::palette
