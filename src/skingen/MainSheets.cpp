// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainSheets.h"

#include "Canvas.h"
#include "Palette.h"
#include "PixelFont.h"
#include "SkinArt.h"

#include <cmath>

namespace kavio::skingen {

using namespace palette;

namespace {

// Seven-segment LED cells, 9x13. Each segment is a tapered bar two pixels
// thick; the middle bar's main row is row 6, so that row doubles as a minus.
struct Bar {
    bool horizontal;
    int x, y, len; // main line
    int ix, iy, ilen; // tapered inner line
};
// a, b, c, d, e, f, g
constexpr Bar kSegments[7] = {
    {true, 2, 0, 5, 3, 1, 3},  {false, 7, 1, 5, 6, 2, 3}, {false, 7, 7, 5, 6, 8, 3}, {true, 2, 12, 5, 3, 11, 3},
    {false, 1, 7, 5, 2, 8, 3}, {false, 1, 1, 5, 2, 2, 3}, {true, 2, 6, 5, 3, 5, 3},
};
constexpr int kDigitSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

void drawSegment(Canvas& c, int ox, int index, QRgb main, QRgb inner)
{
    const Bar& b = kSegments[index];
    if (b.horizontal) {
        c.hline(ox + b.x, b.y, b.len, main);
        c.hline(ox + b.ix, b.iy, b.ilen, inner);
        if (index == 6)
            c.hline(ox + b.ix, b.y + 1, b.ilen, inner);
    } else {
        c.vline(ox + b.x, b.y, b.len, main);
        c.vline(ox + b.ix, b.iy, b.ilen, inner);
    }
}

void drawDigitCell(Canvas& c, int ox, int segments)
{
    c.fill(QRect(ox, 0, 9, 13), lcd);
    for (int s = 0; s < 7; ++s) {
        if (segments & (1 << s))
            drawSegment(c, ox, s, led, mix(led, ledDim, 0.45));
        else
            drawSegment(c, ox, s, lcdGhost, lcdGhost);
    }
}

void drawStatusSymbol(Canvas& c, int ox, int kind)
{
    switch (kind) {
    case 0: // playing
        for (int j = 0; j < 7; ++j) {
            const int len = 4 - std::abs(3 - j);
            c.hline(ox + 2, 1 + j, len, led);
        }
        c.pixel(ox + 2, 4, ledBright);
        break;
    case 1: // paused
        c.fill(QRect(ox + 2, 1, 2, 7), led);
        c.fill(QRect(ox + 5, 1, 2, 7), led);
        break;
    case 2: // stopped
        c.fill(QRect(ox + 2, 2, 5, 5), ledDim);
        c.frame(QRect(ox + 2, 2, 5, 5), led);
        break;
    default: // stalled: three dots, the first one lit
        c.fill(QRect(ox + 1, 4, 2, 2), led);
        c.fill(QRect(ox + 4, 4, 2, 2), ledDim);
        c.fill(QRect(ox + 7, 4, 2, 2), lcdGhost);
        break;
    }
}

// Frame i of a level ramp: LED bars from left to right, growing taller; the
// lit share and its colour follow the level.
void drawVolumeFrame(Canvas& c, int y, int frame)
{
    const double t = frame / 27.0;
    const QRect r(0, y, 68, 13);
    c.fill(r, body);
    const QRgb lit = SkinArt::levelColour(t);
    const int bars = 22;
    const int litBars = static_cast<int>(std::lround(t * bars));
    for (int b = 0; b < bars; ++b) {
        const int x = 2 + b * 3;
        const int h = 2 + (b * 8) / (bars - 1);
        const QRect bar(x, y + 11 - h, 2, h);
        if (b < litBars || (frame == 0 && b == 0)) {
            c.fill(bar, lit);
            c.hline(bar.x(), bar.y(), 2, mix(lit, 0xffffffff, 0.35));
        } else {
            c.fill(bar, bodyDeep);
        }
    }
    c.hline(1, y + 11, 66, shadow);
    c.hline(1, y + 12, 66, bodyLight);
}

// Frame i of the balance: bars spreading from the centre both ways.
void drawBalanceFrame(Canvas& c, int y, int frame)
{
    const double t = frame / 27.0;
    const QRect r(9, y, 38, 13);
    c.fill(r, body);
    const QRgb lit = SkinArt::levelColour(0.35 + 0.65 * t);
    const int half = 6;
    const int reach = static_cast<int>(std::lround(t * half));
    for (int side : {-1, 1}) {
        for (int b = 0; b < half; ++b) {
            const int x = side < 0 ? 9 + 17 - 3 * (b + 1) : 9 + 19 + 3 * b;
            const int h = 3 + b;
            const QRect bar(x + (side < 0 ? 1 : 0), y + 11 - h, 2, h);
            c.fill(bar, b < reach ? lit : bodyDeep);
        }
    }
    // The centre mark, always lit.
    c.fill(QRect(9 + 18, y + 3, 2, 8), frame == 0 ? accent : mix(accent, labelBright, t));
    c.hline(10, y + 11, 36, shadow);
    c.hline(10, y + 12, 36, bodyLight);
}

} // namespace

QImage MainSheets::main()
{
    Canvas c(275, 116, body);
    SkinArt::windowBody(c, QStringLiteral("KAVIO"));

    // Clutter bar well.
    c.bevel(QRect(9, 21, 10, 45), shadow, bevelLight);

    // Time and visualizer display.
    c.lcdPanel(QRect(20, 21, 85, 42));
    // The colon between minutes and seconds.
    c.fill(QRect(72, 29, 2, 2), led);
    c.fill(QRect(72, 34, 2, 2), led);
    // Dotted rule between the timer and the visualizer.
    for (int x = 24; x < 101; x += 2)
        c.pixel(x, 41, lcdGrid);

    // Song title display.
    c.lcdPanel(QRect(108, 21, 162, 17));
    // Stream information: bitrate, sample rate.
    c.lcdPanel(QRect(108, 40, 74, 12));
    const PixelFont& labels = PixelFont::label();
    c.text(labels, 129, 43, QStringLiteral("KBPS"), ledDim);
    c.text(labels, 168, 43, QStringLiteral("KHZ"), ledDim);
    // Mono / stereo window.
    c.lcdPanel(QRect(210, 40, 60, 14));

    // Engraved rule between the seek bar and the transport row.
    c.hline(10, 84, 256, bodyDeep);
    c.hline(10, 85, 256, bodyLight);

    // Deck under the transport buttons.
    c.bevel(QRect(14, 86, 118, 22), shadow, bevelLight);

    // Logo plate: a wave mark and the name.
    const QRect logo(241, 88, 29, 18);
    c.bevel(logo, shadow, bevelLight);
    c.fill(logo.adjusted(1, 1, -1, -1), bodyDark);
    static const char* const wave[] = {
        "....#....", "...###...", "#.#####.#", "...###...", "....#....",
    };
    c.pattern(logo.x() + 10, logo.y() + 2, wave, 5, accent);
    c.text(labels, logo.x() + 5, logo.y() + 10, QStringLiteral("KAVIO"), label);
    return c.image();
}

QImage MainSheets::titleBar()
{
    Canvas c(344, 87, body);
    using Icon = SkinArt::Icon;
    // Title buttons: menu, minimize, close; normal on row 0, pressed on row 9.
    const Icon row[3] = {Icon::Menu, Icon::Minimize, Icon::Close};
    for (int i = 0; i < 3; ++i) {
        SkinArt::smallButton(c, 9 * i, 0, row[i], false);
        SkinArt::smallButton(c, 9 * i, 9, row[i], true);
    }
    // Shade button: to the strip while unshaded (row 18), back while shaded (row 27).
    SkinArt::smallButton(c, 0, 18, Icon::Shade, false);
    SkinArt::smallButton(c, 9, 18, Icon::Shade, true);
    SkinArt::smallButton(c, 0, 27, Icon::Unshade, false);
    SkinArt::smallButton(c, 9, 27, Icon::Unshade, true);

    // Shade-strip seek bar: the groove's left cap, then three knobs.
    c.fill(QRect(0, 36, 3, 7), bodyDark);
    c.vline(0, 38, 3, shadow);
    c.hline(0, 38, 3, shadow);
    c.hline(1, 39, 2, lcd);
    c.hline(0, 40, 3, bevelLight);
    for (int k = 0; k < 3; ++k)
        SkinArt::miniKnob(c, 17 + 3 * k, 36, k / 2.0);

    auto barButtons = [&](int y, bool shaded) {
        SkinArt::smallButton(c, 27 + 6, y + 3, Icon::Menu, false);
        SkinArt::smallButton(c, 27 + 244, y + 3, Icon::Minimize, false);
        SkinArt::smallButton(c, 27 + 254, y + 3, shaded ? Icon::Unshade : Icon::Shade, false);
        SkinArt::smallButton(c, 27 + 264, y + 3, Icon::Close, false);
    };
    // Normal title bars, active and dimmed.
    SkinArt::titleBar(c, 27, 0, 275, true, QStringLiteral("KAVIO"));
    barButtons(0, false);
    SkinArt::titleBar(c, 27, 15, 275, false, QStringLiteral("KAVIO"));
    barButtons(15, false);

    // Shade strips: small controls live in the bar itself.
    auto shadeStrip = [&](int y, bool active) {
        SkinArt::titleBar(c, 27, y, 275, active, QString());
        const int x0 = 27;
        // Wipe the grip where the controls sit.
        c.fill(QRect(x0 + 17, y + 2, 224, 10), active ? bodyLight : body);
        c.text(PixelFont::label(), x0 + 19, y + 4, QStringLiteral("KAVIO"), active ? accent : labelDim);
        // Visualizer and timer windows.
        c.lcdPanel(QRect(x0 + 77, y + 3, 42, 9));
        c.lcdPanel(QRect(x0 + 124, y + 2, 34, 10));
        // Transport click areas, drawn as small icons.
        const int xs[6] = {167, 176, 186, 196, 206, 215};
        for (int i = 0; i < 6; ++i) {
            const int w = SkinArt::transportIconWidth(i);
            const int ix = x0 + xs[i] + (9 - w) / 2;
            SkinArt::transportIcon(c, ix, y + 4, i, active ? icon : label);
        }
        // Seek groove.
        c.fill(QRect(x0 + 226, y + 4, 17, 7), active ? bodyLight : body);
        SkinArt::groove(c, QRect(x0 + 226, y + 4, 17, 7));
        barButtons(y, true);
    };
    shadeStrip(29, true);
    shadeStrip(42, false);
    // Both strips share row 42 (the bottom of one, the top of the other).
    c.hline(27, 42, 275, shadow);

    // The alternative title bars: the accent runs along the whole bar.
    auto eggBar = [&](int y, bool active) {
        SkinArt::titleBar(c, 27, y, 275, active, QStringLiteral("KAVIO  PLAYER"));
        c.hline(27 + 18, y + 11, 275 - 52, active ? accent : bodyLight);
        barButtons(y, false);
    };
    eggBar(57, true);
    eggBar(72, false);

    // Clutter bar: enabled, disabled, and one strip per pressed item.
    const QString letters = QStringLiteral("OAIDV");
    const QRect items[5] = {{1, 3, 7, 6}, {1, 11, 7, 7}, {1, 19, 7, 6}, {1, 27, 7, 6}, {1, 34, 7, 6}};
    auto strip = [&](int x, int y, bool enabled, int pressed) {
        c.fill(QRect(x, y, 8, 43), bodyDark);
        c.vline(x, y, 43, shadow);
        c.hline(x, y, 8, shadow);
        c.hline(x, y + 42, 8, bevelLight);
        c.vline(x + 7, y + 1, 41, bodyDeep);
        for (int i = 0; i < 5; ++i) {
            const QRect cell = items[i].translated(x, y);
            const int ty = cell.y() + (cell.height() - 5) / 2;
            if (i == pressed) {
                c.fill(cell, accentDeep);
                c.hline(cell.x(), cell.y(), cell.width(), shadow);
                c.text(PixelFont::label(), cell.x() + 2, ty, letters.mid(i, 1), accentBright);
            } else {
                c.text(PixelFont::label(), cell.x() + 2, ty, letters.mid(i, 1), enabled ? label : bodyLight);
            }
        }
    };
    strip(304, 0, true, -1);
    strip(312, 0, false, -1);
    for (int i = 0; i < 5; ++i)
        strip(304 + 8 * i, 44, true, i);
    return c.image();
}

QImage MainSheets::cButtons()
{
    Canvas c(136, 36, body);
    const int xs[5] = {0, 23, 46, 69, 92};
    const int ws[5] = {23, 23, 23, 23, 22};
    for (int i = 0; i < 5; ++i) {
        for (int pressed = 0; pressed < 2; ++pressed) {
            const QRect r(xs[i], pressed * 18, ws[i], 18);
            c.button(r, pressed != 0);
            const int w = SkinArt::transportIconWidth(i);
            const int o = pressed;
            SkinArt::transportIcon(c, r.x() + (r.width() - w) / 2 + o, r.y() + 5 + o, i, pressed ? iconPressed : icon);
        }
    }
    for (int pressed = 0; pressed < 2; ++pressed) {
        const QRect r(114, pressed * 16, 22, 16);
        c.button(r, pressed != 0);
        SkinArt::transportIcon(c, r.x() + 7 + pressed, r.y() + 4 + pressed, 5, pressed ? iconPressed : icon);
    }
    return c.image();
}

QImage MainSheets::shufRep()
{
    Canvas c(92, 85, body);
    for (int state = 0; state < 4; ++state) {
        const bool pressed = state % 2 == 1;
        const bool on = state >= 2;
        SkinArt::toggle(c, QRect(0, 15 * state, 28, 15), QStringLiteral("REPEAT"), on, pressed);
        SkinArt::toggle(c, QRect(28, 15 * state, 47, 15), QStringLiteral("SHUFFLE"), on, pressed);
    }
    for (int on = 0; on < 2; ++on) {
        for (int pressed = 0; pressed < 2; ++pressed) {
            const int y = on ? 73 : 61;
            SkinArt::toggle(c, QRect(pressed ? 46 : 0, y, 23, 12), QStringLiteral("EQ"), on != 0, pressed != 0);
            SkinArt::toggle(c, QRect(pressed ? 69 : 23, y, 23, 12), QStringLiteral("PL"), on != 0, pressed != 0);
        }
    }
    return c.image();
}

QImage MainSheets::monoSter()
{
    Canvas c(57, 24, lcd);
    const PixelFont& f = PixelFont::label();
    for (int lit = 0; lit < 2; ++lit) {
        const int y = lit ? 0 : 12;
        const QRgb ink = lit ? led : lcdGhost;
        c.textCentred(f, QRect(0, y, 29, 12), y + 4, QStringLiteral("STEREO"), ink);
        c.textCentred(f, QRect(29, y, 28, 12), y + 4, QStringLiteral("MONO"), ink);
        if (lit) {
            c.hline(3, y + 10, 23, ledDim);
            c.hline(29 + 5, y + 10, 18, ledDim);
        }
    }
    return c.image();
}

QImage MainSheets::playPaus()
{
    Canvas c(39, 9, lcd);
    for (int k = 0; k < 4; ++k)
        drawStatusSymbol(c, 9 * k, k);
    // The playing bar: one lit column between two dark ones.
    c.vline(37, 1, 7, led);
    c.pixel(37, 4, ledBright);
    return c.image();
}

QImage MainSheets::posBar()
{
    Canvas c(307, 10, body);
    // Track with a tick every 20 pixels.
    SkinArt::groove(c, QRect(0, 0, 249, 10));
    for (int x = 10; x < 245; x += 20)
        c.vline(x, 0, 2, bodyLight);
    c.vline(0, 0, 10, bodyDeep);
    for (int pressed = 0; pressed < 2; ++pressed) {
        const QRect r(pressed ? 278 : 248, 0, 29, 10);
        SkinArt::knob(c, r, pressed != 0, true);
    }
    return c.image();
}

QImage MainSheets::volume()
{
    Canvas c(68, 433, body);
    for (int i = 0; i < 28; ++i)
        drawVolumeFrame(c, 15 * i, i);
    SkinArt::knob(c, QRect(15, 422, 14, 11), false, true);
    SkinArt::knob(c, QRect(0, 422, 14, 11), true, true);
    return c.image();
}

QImage MainSheets::balance()
{
    Canvas c(47, 433, body);
    for (int i = 0; i < 28; ++i)
        drawBalanceFrame(c, 15 * i, i);
    SkinArt::knob(c, QRect(15, 422, 14, 11), false, true);
    SkinArt::knob(c, QRect(0, 422, 14, 11), true, true);
    return c.image();
}

QImage MainSheets::numbers(bool extended)
{
    Canvas c(extended ? 108 : 99, 13, lcd);
    for (int d = 0; d < 10; ++d)
        drawDigitCell(c, 9 * d, kDigitSegments[d]);
    drawDigitCell(c, 90, 0);
    if (extended)
        drawDigitCell(c, 99, 0x40);
    return c.image();
}

QImage MainSheets::text()
{
    Canvas c(155, 18, lcd);
    const PixelFont& f = PixelFont::text();
    // Narrow glyphs sit in the middle of their cell so that times and
    // punctuation keep an even rhythm.
    auto cell = [&](int col, int row, QChar ch) {
        const int w = f.glyph(ch).width;
        c.text(f, 5 * col + (w <= 3 ? (5 - w) / 2 : 0), 6 * row, QString(ch), led);
    };
    for (int i = 0; i < 26; ++i)
        cell(i, 0, QChar('A' + i));
    cell(26, 0, '"');
    cell(27, 0, '@');
    for (int i = 0; i < 10; ++i)
        cell(i, 1, QChar('0' + i));
    cell(10, 1, QChar(1));
    const QString punctuation = QStringLiteral(".:()-'!_+\\/[]^&%,=$#");
    for (int i = 0; i < punctuation.size(); ++i)
        cell(11 + i, 1, punctuation.at(i));
    const QChar third[5] = {QChar(0xc5), QChar(0xd6), QChar(0xc4), '?', '*'};
    for (int i = 0; i < 5; ++i)
        cell(i, 2, third[i]);
    return c.image();
}

} // namespace kavio::skingen
