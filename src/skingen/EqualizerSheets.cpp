// SPDX-License-Identifier: GPL-3.0-or-later
#include "EqualizerSheets.h"

#include "Canvas.h"
#include "Palette.h"
#include "PixelFont.h"
#include "SkinArt.h"

namespace kavio::skingen {

using namespace palette;

namespace {

// Band slider frame i (0 = -12 dB .. 27 = +12 dB): a groove with a bar from
// the 0 dB line to the knob's height, coloured by the level.
void drawSliderFrame(Canvas& c, int x, int y, int frame)
{
    c.fill(QRect(x, y, 14, 63), body);
    // Scale ticks on both sides.
    for (int k = 0; k <= 8; ++k) {
        const int ty = y + 5 + k * 52 / 8;
        const QRgb tick = k == 4 ? label : bodyLight;
        c.pixel(x, ty, tick);
        c.pixel(x + 13, ty, tick);
    }
    // Groove.
    c.vline(x + 5, y + 2, 59, shadow);
    c.fill(QRect(x + 6, y + 2, 2, 59), lcd);
    c.vline(x + 8, y + 2, 59, bevelLight);
    c.hline(x + 5, y + 1, 4, shadow);
    c.hline(x + 5, y + 61, 4, bevelLight);
    // Level bar from the middle to the knob centre of this frame's value.
    const int value = (frame * 63 + 13) / 27;
    const int knobCentre = y + ((63 - value) * 52) / 64 + 5;
    const int middle = y + 31;
    const int top = std::min(knobCentre, middle);
    const int bottom = std::max(knobCentre, middle);
    const QRgb lit = SkinArt::levelColour(frame / 27.0);
    c.fill(QRect(x + 6, top, 2, bottom - top + 1), lit);
    c.hline(x + 4, middle, 6, frame == 13 || frame == 14 ? lit : label);
}

void drawGraphBackground(Canvas& c, int x, int y)
{
    c.fill(QRect(x, y, 113, 19), lcd);
    for (int gx = x; gx < x + 113; gx += 2)
        c.pixel(gx, y + 9, lcdGrid);
    for (int band = 0; band < 10; ++band) {
        const int bx = x + 2 + band * 12;
        for (int gy = y; gy < y + 19; gy += 2)
            c.pixel(bx, gy, lcdGhost);
    }
    c.hline(x, y, 113, lcdEdge);
}

} // namespace

QImage EqualizerSheets::eqMain()
{
    Canvas c(275, 315, body);
    // Background, 275x116.
    SkinArt::windowBody(c, QStringLiteral("EQUALIZER"));
    c.lcdPanel(QRect(84, 15, 117, 23));
    const PixelFont& labels = PixelFont::label();
    // Slider wells.
    const int bandX[11] = {21, 78, 96, 114, 132, 150, 168, 186, 204, 222, 240};
    for (int x : bandX)
        c.bevel(QRect(x - 1, 37, 16, 65), shadow, bevelLight);
    // dB scale between the preamp and the bands.
    c.text(labels, 45, 38, QStringLiteral("+12DB"), label);
    c.text(labels, 51, 67, QStringLiteral("0DB"), label);
    c.text(labels, 46, 96, QStringLiteral("-12DB"), label);
    c.vline(73, 38, 63, bodyDeep);
    c.vline(74, 38, 63, bodyLight);
    const QString freq[11] = {
        QStringLiteral("PREAMP"), "70", "180", "320", "600", "1K", "3K", "6K", "12K", "14K", "16K"};
    for (int i = 0; i < 11; ++i)
        c.textCentred(labels, QRect(bandX[i] - 6, 0, 26, 1), 105, freq[i], i == 0 ? accent : label);

    // Close button, normal and pressed.
    SkinArt::smallButton(c, 0, 116, SkinArt::Icon::Close, false);
    SkinArt::smallButton(c, 0, 125, SkinArt::Icon::Close, true);
    // ON and AUTO: normal, pressed, on, on-pressed.
    const int onX[4] = {10, 128, 69, 187};
    const int autoX[4] = {35, 153, 94, 212};
    for (int state = 0; state < 4; ++state) {
        const bool pressed = state % 2 == 1;
        const bool on = state >= 2;
        SkinArt::toggle(c, QRect(onX[state], 119, 25, 12), QStringLiteral("ON"), on, pressed);
        SkinArt::toggle(c, QRect(autoX[state], 119, 33, 12), QStringLiteral("AUTO"), on, pressed);
    }
    // Title bars (the shade button has no image of its own: the bar shows it).
    for (int active = 0; active < 2; ++active) {
        const int y = active ? 134 : 149;
        SkinArt::titleBar(c, 0, y, 275, active != 0, QStringLiteral("EQUALIZER"));
        SkinArt::smallButton(c, 254, y + 3, SkinArt::Icon::Shade, false);
        SkinArt::smallButton(c, 264, y + 3, SkinArt::Icon::Close, false);
    }
    // Knob, normal and pressed.
    SkinArt::knob(c, QRect(0, 164, 11, 11), false, false);
    SkinArt::knob(c, QRect(0, 176, 11, 11), true, false);
    // Slider frames 0-13 on the first row, 14-27 on the second.
    for (int i = 0; i < 28; ++i) {
        const int x = 13 + 15 * (i % 14);
        const int y = i < 14 ? 164 : 229;
        drawSliderFrame(c, x, y, i);
    }
    // Presets.
    c.fill(QRect(224, 164, 44, 24), body);
    SkinArt::toggle(c, QRect(224, 164, 44, 12), QStringLiteral("PRESETS"), false, false);
    SkinArt::toggle(c, QRect(224, 176, 44, 12), QStringLiteral("PRESETS"), false, true);
    // Curve graph: background, preamp line, and the colour of each row.
    drawGraphBackground(c, 0, 294);
    for (int x = 0; x < 113; ++x)
        c.pixel(x, 314, x % 3 == 2 ? lcd : accentDim);
    for (int r = 0; r < 19; ++r)
        c.pixel(115, 294 + r, SkinArt::levelColour(1.0 - r / 18.0));
    return c.image();
}

QImage EqualizerSheets::eqEx()
{
    Canvas c(275, 56, body);
    for (int active = 0; active < 2; ++active) {
        const int y = active ? 0 : 15;
        SkinArt::titleBar(c, 0, y, 275, active != 0, QString());
        c.fill(QRect(17, y + 2, 224, 10), active ? bodyLight : body);
        c.text(PixelFont::label(), 19, y + 4, QStringLiteral("EQ"), active ? accent : labelDim);
        c.text(PixelFont::label(), 42, y + 4, QStringLiteral("VOL"), active ? label : labelDim);
        c.text(PixelFont::label(), 211, y + 4, QStringLiteral("BAL"), active ? label : labelDim);
        SkinArt::groove(c, QRect(61, y + 4, 97, 7));
        SkinArt::groove(c, QRect(164, y + 4, 43, 7));
        c.vline(164 + 21, y + 3, 2, label);
        SkinArt::smallButton(c, 254, y + 3, SkinArt::Icon::Unshade, false);
        SkinArt::smallButton(c, 264, y + 3, SkinArt::Icon::Close, false);
    }
    // Shade knobs: volume low/mid/high, balance left/centre/right.
    for (int k = 0; k < 3; ++k) {
        SkinArt::miniKnob(c, 1 + 3 * k, 30, k / 2.0);
        SkinArt::miniKnob(c, 11 + 3 * k, 30, k == 1 ? 0.5 : 1.0);
    }
    // Shade button pressed (normal view, shade view); close normal and pressed.
    SkinArt::smallButton(c, 1, 38, SkinArt::Icon::Shade, true);
    SkinArt::smallButton(c, 1, 47, SkinArt::Icon::Unshade, true);
    SkinArt::smallButton(c, 11, 38, SkinArt::Icon::Close, false);
    SkinArt::smallButton(c, 11, 47, SkinArt::Icon::Close, true);
    return c.image();
}

} // namespace kavio::skingen
