// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinArt.h"

#include "Palette.h"
#include "PixelFont.h"

namespace kavio::skingen {

using namespace palette;

// Paints the shared parts of the skin straight into the caller's Canvas at the given position, and
// keeps no state between calls. Controls follow one scheme: the canvas draws the raised or pressed
// face, then the icon, label or grip goes on top in colours chosen by state. Colours come mostly
// from the palette, with mix() supplying the in-between shades. Later strokes cover earlier ones,
// so the drawing order within a method matters.
void SkinArt::titleBar(Canvas& c, int x, int y, int width, bool active, const QString& caption)
{
    const QRect r(x, y, width, 14);
    // The gradient fills rows 1 to 12 of the 14, leaving rows 0 and 13 to the outline.
    c.verticalGradient(r.adjusted(0, 1, 0, -1), active ? bodyLight : body, active ? bodyDark : bodyDeep);
    c.hline(x, y, width, shadow);
    c.hline(x, y + 13, width, shadow);
    c.hline(x, y + 1, width, active ? bevelLight : bodyLight);
    c.vline(x, y + 1, 12, active ? bevelLight : bodyLight);
    c.vline(x + width - 1, y + 1, 12, shadow);

    const PixelFont& font = PixelFont::text();
    const int textWidth = font.width(caption);
    // Centres by integer division: a 40-pixel caption in a 275-pixel bar starts at 117, so the
    // grips run from 18 to 112 and from 162 to 241.
    const int textX = x + (width - textWidth) / 2;
    const QRgb grooveDark = active ? accentDeep : shadow;
    const QRgb grooveLight = active ? accentDim : bodyLight;
    // Covers columns from up to but not including to. A long caption can leave no room at a side,
    // and then that grip is skipped instead of getting a zero or negative length.
    auto grip = [&](int from, int to) {
        if (to <= from)
            return;
        for (int row : {4, 7}) {
            c.hline(from, y + row, to - from, grooveDark);
            c.hline(from, y + row + 1, to - from, grooveLight);
        }
    };
    if (caption.isEmpty()) {
        grip(x + 18, x + width - 34);
    } else {
        grip(x + 18, textX - 5);
        grip(textX + textWidth + 5, x + width - 34);
        // The dark copy sits one row lower and must come first, so that the bright caption covers
        // it where they overlap.
        if (active)
            c.text(font, textX, y + 5, caption, accentDeep);
        c.text(font, textX, y + 4, caption, active ? labelBright : labelDim);
    }
}

// Uses the same rows and colours as titleBar() but no vertical strokes, so copies set side by side
// show no seam. Change the two together.
void SkinArt::barTile(Canvas& c, int x, int y, int width, bool active)
{
    c.verticalGradient(QRect(x, y + 1, width, 12), active ? bodyLight : body, active ? bodyDark : bodyDeep);
    c.hline(x, y, width, shadow);
    c.hline(x, y + 13, width, shadow);
    c.hline(x, y + 1, width, active ? bevelLight : bodyLight);
}

// The title bar comes last because it replaces the top 14 rows of the frame and bevel.
void SkinArt::windowBody(Canvas& c, const QString& caption)
{
    c.frame(QRect(0, 0, 275, 116), shadow);
    c.bevel(QRect(1, 1, 273, 114), bevelLight, bodyDeep);
    titleBar(c, 0, 0, 275, true, caption);
}

void SkinArt::plate(Canvas& c, const QRect& r)
{
    c.fill(r, body);
    c.hline(r.x(), r.y(), r.width(), bevelLight);
    c.hline(r.x(), r.y() + 1, r.width(), bodyLight);
    c.hline(r.x(), r.y() + r.height() - 1, r.width(), shadow);
}

void SkinArt::smallButton(Canvas& c, int x, int y, Icon kind, bool pressed)
{
    const QRect r(x, y, 9, 9);
    c.button(r, pressed);
    // A pressed icon moves one pixel right and down with the face. Its 5x5 box then covers offsets
    // 3 to 7, still inside the 9x9 button.
    const int o = pressed ? 1 : 0;
    const QRgb ink = pressed ? iconPressed : icon;
    const int ix = x + 2 + o;
    const int iy = y + 2 + o;
    switch (kind) {
    case Icon::Menu:
        c.hline(ix, iy, 5, ink);
        c.hline(ix, iy + 2, 5, ink);
        c.hline(ix, iy + 4, 5, ink);
        break;
    case Icon::Minimize:
        c.fill(QRect(ix, iy + 3, 5, 2), ink);
        break;
    case Icon::Close: {
        static const char* const rows[] = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};
        c.pattern(ix, iy, rows, 5, ink);
        break;
    }
    case Icon::Shade: {
        static const char* const rows[] = {"#####", ".....", "..#..", ".###.", "#####"};
        c.pattern(ix, iy, rows, 5, ink);
        break;
    }
    case Icon::Unshade: {
        static const char* const rows[] = {"#####", ".###.", "..#..", ".....", "#####"};
        c.pattern(ix, iy, rows, 5, ink);
        break;
    }
    case Icon::None:
        break;
    }
}

void SkinArt::toggle(Canvas& c, const QRect& r, const QString& text, bool on, bool pressed)
{
    c.button(r, pressed);
    const PixelFont& font = PixelFont::label();
    const int o = pressed ? 1 : 0;
    const int w = font.width(text);
    const int tx = r.x() + (r.width() - w) / 2 + o;
    // The 8 stands for the label and the light under it. In a 12-pixel button the text starts at
    // row 2 and the light is on row 9, or 3 and 10 when pressed.
    const int ty = r.y() + (r.height() - 8) / 2 + o;
    const QRgb ink = on ? (pressed ? accentBright : labelBright) : (pressed ? iconPressed : label);
    c.text(font, tx, ty, text, ink);
    // The light reaches one pixel past the label on both sides. When on, a second, darker row of
    // the label's own width adds a glow.
    c.hline(tx - 1, ty + 7, w + 2, on ? accent : bodyDeep);
    if (on)
        c.hline(tx, ty + 8, w, accentDeep);
}

void SkinArt::knob(Canvas& c, const QRect& r, bool pressed, bool verticalGrip)
{
    c.button(r, pressed);
    const QRgb grip = pressed ? accentBright : accent;
    const QRgb gripShadow = pressed ? accentDeep : shadow;
    const int cx = r.x() + r.width() / 2;
    const int cy = r.y() + r.height() / 2;
    if (verticalGrip) {
        // Each pass draws a bright column with its shadow to the right, giving columns cx-2 to
        // cx-1 and cx+1 to cx+2 and leaving cx itself bare.
        for (int dx : {-2, 1}) {
            c.vline(cx + dx, r.y() + 3, r.height() - 6, grip);
            c.vline(cx + dx + 1, r.y() + 3, r.height() - 6, gripShadow);
        }
    } else {
        c.hline(r.x() + 3, cy - 1, r.width() - 6, grip);
        c.hline(r.x() + 3, cy, r.width() - 6, gripShadow);
    }
}

void SkinArt::miniKnob(Canvas& c, int x, int y, double t)
{
    const QRgb face = mix(accentDim, accentBright, t);
    c.fill(QRect(x, y, 3, 7), face);
    c.vline(x, y, 7, mix(face, 0xffffffff, 0.4));
    c.vline(x + 2, y, 7, mix(face, shadow, 0.6));
    // Drawn last so the shadow row also closes the lower ends of the light and dark edges.
    c.hline(x, y + 6, 3, shadow);
}

void SkinArt::groove(Canvas& c, const QRect& r)
{
    // Centres the three rows in r: for a height of 10 they are rows 3, 4 and 5.
    const int y = r.y() + (r.height() - 3) / 2;
    c.hline(r.x(), y, r.width(), shadow);
    c.hline(r.x(), y + 1, r.width(), lcd);
    c.hline(r.x(), y + 2, r.width(), bevelLight);
    c.pixel(r.x(), y + 1, shadow);
    c.pixel(r.x() + r.width() - 1, y + 1, bodyLight);
}

QRgb SkinArt::levelColour(double t)
{
    // Both halves give the accent at 0.55, so the ramp has no jump there. A t of 0.775 is halfway
    // from accent to mint, and mix() clamps values outside 0 to 1.
    if (t < 0.55)
        return mix(0xff2a5f8f, accent, t / 0.55);
    return mix(accent, ledBright, (t - 0.55) / 0.45);
}

namespace {

// A 4x7 triangle pointing right (or left).
void triangle(Canvas& c, int x, int y, bool right, QRgb colour)
{
    for (int j = 0; j < 7; ++j) {
        // Row lengths run 1, 2, 3, 4, 3, 2, 1. The left-pointing form mirrors them within the same
        // four columns.
        const int len = 4 - std::abs(3 - j);
        for (int i = 0; i < len; ++i)
            c.pixel(right ? x + i : x + 3 - i, y + j, colour);
    }
}

} // namespace

// These widths must match what transportIcon() paints: kind 0 is a 1-pixel bar plus two 4-pixel
// triangles, 9 in all. Both methods treat an unlisted kind as eject.
int SkinArt::transportIconWidth(int kind)
{
    switch (kind) {
    case 0:
        return 9; // previous
    case 1:
        return 4; // play
    case 2:
        return 6; // pause
    case 3:
        return 7; // stop
    case 4:
        return 9; // next
    default:
        return 7; // eject
    }
}

void SkinArt::transportIcon(Canvas& c, int x, int y, int kind, QRgb colour)
{
    switch (kind) {
    case 0:
        c.vline(x, y, 7, colour);
        triangle(c, x + 1, y, false, colour);
        triangle(c, x + 5, y, false, colour);
        break;
    case 1:
        triangle(c, x, y, true, colour);
        break;
    case 2:
        c.fill(QRect(x, y, 2, 7), colour);
        c.fill(QRect(x + 4, y, 2, 7), colour);
        break;
    case 3:
        c.fill(QRect(x, y, 7, 7), colour);
        break;
    case 4:
        triangle(c, x, y, true, colour);
        triangle(c, x + 4, y, true, colour);
        c.vline(x + 8, y, 7, colour);
        break;
    default:
        // Rows of 1, 3, 5 and 7 pixels form the upward triangle; row 4 stays empty above the bar.
        for (int j = 0; j < 4; ++j)
            c.hline(x + 3 - j, y + j, 1 + 2 * j, colour);
        c.fill(QRect(x, y + 5, 7, 2), colour);
        break;
    }
}

} // namespace kavio::skingen
