// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameSheets.h"

#include "Canvas.h"
#include "Palette.h"
#include "PixelFont.h"
#include "SkinArt.h"

namespace kavio::skingen {

using namespace palette;

namespace {

// The upper part of a 20-high frame title: a 14-high bar over a body rim
// whose last row is the list's top edge.
void frameTitle(Canvas& c, const QRect& r, bool active, bool leftEdge, bool rightEdge)
{
    c.fill(r, body);
    c.verticalGradient(QRect(r.x(), r.y() + 1, r.width(), 12), active ? bodyLight : body, active ? bodyDark : bodyDeep);
    c.hline(r.x(), r.y(), r.width(), shadow);
    c.hline(r.x(), r.y() + 1, r.width(), active ? bevelLight : bodyLight);
    c.hline(r.x(), r.y() + 13, r.width(), shadow);
    c.hline(r.x(), r.y() + 14, r.width(), bodyLight);
    c.hline(r.x(), r.y() + 19, r.width(), shadow);
    if (leftEdge) {
        c.vline(r.x(), r.y(), 20, shadow);
        c.vline(r.x() + 1, r.y() + 1, 19, bevelLight);
    }
    if (rightEdge)
        c.vline(r.x() + r.width() - 1, r.y(), 20, shadow);
}

void grip(Canvas& c, int x, int y, int width, bool active)
{
    for (int row : {4, 7}) {
        c.hline(x, y + row, width, active ? accentDeep : shadow);
        c.hline(x, y + row + 1, width, active ? accentDim : bodyLight);
    }
}

void sideTile(Canvas& c, const QRect& r, bool left)
{
    c.fill(r, body);
    if (left) {
        c.vline(r.x(), r.y(), r.height(), shadow);
        c.vline(r.x() + 1, r.y(), r.height(), bevelLight);
        c.vline(r.x() + r.width() - 1, r.y(), r.height(), shadow);
        c.vline(r.x() + r.width() - 2, r.y(), r.height(), bodyDeep);
    } else {
        c.vline(r.x(), r.y(), r.height(), bevelLight);
        c.vline(r.x() + r.width() - 1, r.y(), r.height(), shadow);
        c.vline(r.x() + r.width() - 2, r.y(), r.height(), bodyDeep);
    }
}

// A closed pop-up button on the playlist's bottom bar, 22x18, plus its
// separator notch on the left.
void popupFace(Canvas& c, int x, int y, const QString& text)
{
    c.fill(QRect(x, y + 4, 3, 10), bodyDark);
    c.vline(x + 1, y + 5, 8, accentDim);
    const QRect face(x + 3, y, 22, 18);
    c.button(face, false);
    c.textCentred(PixelFont::label(), face, y + 7, text, label);
}

void popupItem(Canvas& c, int x, int y, const QString& text, bool selected)
{
    const QRect r(x, y, 22, 18);
    if (selected) {
        c.frame(r, shadow);
        c.verticalGradient(r.adjusted(1, 1, -1, -1), accentDim, accentDeep);
        c.bevel(r.adjusted(1, 1, -1, -1), accent, accentDeep);
        c.textCentred(PixelFont::label(), r, y + 7, text, 0xffffffff);
    } else {
        c.button(r, false);
        c.textCentred(PixelFont::label(), r, y + 7, text, label);
    }
}

void separator(Canvas& c, int x, int y, int height)
{
    c.fill(QRect(x, y, 3, height), bodyDark);
    c.vline(x, y, height, shadow);
    c.vline(x + 1, y + 1, height - 2, accentDim);
    c.vline(x + 2, y, height, bodyDeep);
}

// Letter or digit glyph rows of GEN: each glyph followed by one spacing
// column, glyphs divided by separator columns; the same cells are drawn a
// second time in the inactive colours 8 rows lower.
void glyphRow(Canvas& c, int y, const QString& glyphs)
{
    const PixelFont& f = PixelFont::text();
    const QRgb plateActive = 0xff16191e;
    const QRgb plateInactive = bodyDark;
    int x = 0;
    c.vline(x++, y, 7, shadow);
    c.vline(0, y + 8, 7, shadow);
    for (QChar ch : glyphs) {
        const int w = f.glyph(ch).width + 1;
        c.fill(QRect(x, y, w, 7), plateActive);
        c.fill(QRect(x, y + 8, w, 7), plateInactive);
        c.text(f, x, y + 1, QString(ch), labelBright);
        c.text(f, x, y + 9, QString(ch), label);
        x += w;
        c.vline(x, y, 7, shadow);
        c.vline(x, y + 8, 7, shadow);
        ++x;
    }
}

} // namespace

QImage FrameSheets::plEdit()
{
    Canvas c(276, 186, body);
    // Title pieces, active (row 0) and inactive (row 21).
    for (int active = 0; active < 2; ++active) {
        const int y = active ? 0 : 21;
        const bool a = active != 0;
        frameTitle(c, QRect(0, y, 25, 20), a, true, false);
        grip(c, 4, y, 21, a);
        frameTitle(c, QRect(26, y, 100, 20), a, false, false);
        const PixelFont& f = PixelFont::text();
        const QString caption = QStringLiteral("PLAYLIST");
        const int tx = 26 + (100 - f.width(caption)) / 2;
        grip(c, 26, y, tx - 26 - 5, a);
        grip(c, tx + f.width(caption) + 5, y, 126 - (tx + f.width(caption) + 5), a);
        if (a)
            c.text(f, tx, y + 5, caption, accentDeep);
        c.text(f, tx, y + 4, caption, a ? labelBright : labelDim);
        frameTitle(c, QRect(127, y, 25, 20), a, false, false);
        grip(c, 127, y, 25, a);
        frameTitle(c, QRect(153, y, 25, 20), a, false, true);
        grip(c, 153, y, 2, a);
        SkinArt::smallButton(c, 153 + 5, y + 3, SkinArt::Icon::Shade, false);
        SkinArt::smallButton(c, 153 + 14, y + 3, SkinArt::Icon::Close, false);
    }
    // Side tiles.
    sideTile(c, QRect(0, 42, 12, 29), true);
    sideTile(c, QRect(31, 42, 20, 29), false);
    // The scroll track inside the right tile (the list's scroll bar sits there).
    c.fill(QRect(31 + 5, 42, 8, 29), bodyDeep);
    c.vline(31 + 5, 42, 29, shadow);
    c.vline(31 + 12, 42, 29, bodyLight);
    c.vline(31, 42, 29, shadow);
    // Pressed buttons.
    SkinArt::smallButton(c, 52, 42, SkinArt::Icon::Close, true);
    SkinArt::smallButton(c, 62, 42, SkinArt::Icon::Shade, true);
    SkinArt::smallButton(c, 150, 42, SkinArt::Icon::Unshade, true);
    // Scroll knob, normal and pressed.
    SkinArt::knob(c, QRect(52, 53, 8, 18), false, false);
    SkinArt::knob(c, QRect(61, 53, 8, 18), true, false);
    // Shade strip: left end and fill tile with the song line's recessed band,
    // then the right end (active, inactive) with grip, shade and close.
    const QRgb band = 0xff16191e;
    SkinArt::barTile(c, 72, 42, 25, true);
    c.vline(72, 42, 14, shadow);
    c.vline(73, 43, 12, bevelLight);
    c.fill(QRect(75, 44, 22, 10), band);
    c.hline(75, 44, 22, shadow);
    c.vline(75, 44, 10, shadow);
    SkinArt::barTile(c, 72, 57, 25, true);
    c.fill(QRect(72, 59, 25, 10), band);
    c.hline(72, 59, 25, shadow);
    for (int active = 0; active < 2; ++active) {
        const int y = active ? 42 : 57;
        const bool a = active != 0;
        SkinArt::barTile(c, 99, y, 50, a);
        c.vline(99 + 49, y, 14, shadow);
        c.fill(QRect(99, y + 2, 19, 10), band);
        c.hline(99, y + 2, 19, shadow);
        c.vline(99 + 18, y + 2, 10, bodyLight);
        for (int k = 0; k < 3; ++k)
            c.vline(99 + 22 + 2 * k, y + 3, 8, a ? label : labelDim);
        SkinArt::smallButton(c, 99 + 30, y + 3, SkinArt::Icon::Unshade, false);
        SkinArt::smallButton(c, 99 + 39, y + 3, SkinArt::Icon::Close, false);
    }

    // Bottom bar: left part with the four pop-up buttons.
    SkinArt::plate(c, QRect(0, 72, 125, 38));
    c.vline(0, 72, 38, shadow);
    c.vline(1, 73, 36, bevelLight);
    const QString names[4] = {QStringLiteral("ADD"), QStringLiteral("REM"), QStringLiteral("SEL"),
                              QStringLiteral("MISC")};
    for (int i = 0; i < 4; ++i)
        popupFace(c, 11 + 29 * i, 72 + 8, names[i]);
    // Right part: information line, mini transport, timer, list button, grip.
    SkinArt::plate(c, QRect(126, 72, 150, 38));
    c.vline(275, 72, 38, shadow);
    c.lcdPanel(QRect(126 + 5, 72 + 8, 94, 9));
    c.lcdPanel(QRect(126 + 63, 72 + 21, 33, 9));
    // The small timer draws only its digits (from x 65, y 23 of this part):
    // the colon between minutes and seconds belongs to the art, in the
    // three-pixel gap after the second minute digit.
    c.text(PixelFont::text(), 126 + 65 + 19, 72 + 23, QStringLiteral(":"), led);
    const int tx[6] = {6, 13, 23, 34, 42, 50};
    const int tw[6] = {7, 10, 11, 8, 8, 8};
    for (int i = 0; i < 6; ++i) {
        const int w = i == 0 || i == 4 ? 6 : SkinArt::transportIconWidth(i) - (i == 3 ? 2 : 0);
        const int ix = 126 + tx[i] + (tw[i] - w) / 2;
        // Small 5-high icons: reuse the big ones' shapes, clipped.
        Canvas icon(9, 7, body);
        SkinArt::transportIcon(icon, 0, 0, i, label);
        for (int yy = 0; yy < 5; ++yy)
            for (int xx = 0; xx < w; ++xx)
                if (icon.pixelAt(xx, yy + 1) == label)
                    c.pixel(ix + xx, 72 + 23 + yy, label);
    }
    popupFace(c, 126 + 103, 72 + 8, QStringLiteral("LIST"));
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= k; ++i) {
            const int gx = 126 + 147 - 3 * (k - i) - 1;
            const int gy = 72 + 35 - 3 * i - 1;
            c.pixel(gx, gy, bevelLight);
            c.pixel(gx + 1, gy + 1, shadow);
        }
    }
    // Bottom fill tile.
    SkinArt::plate(c, QRect(179, 0, 25, 38));
    for (int x = 181; x < 204; x += 4) {
        c.pixel(x, 20, bodyLight);
        c.pixel(x, 21, shadow);
    }

    // Pop-up strips: separators and items (item 0 lowest).
    struct Strip {
        int separatorX, separatorH, normalX, selectedX;
        QStringList items;
    };
    const Strip strips[5] = {
        {48, 54, 0, 23, {QStringLiteral("FILE"), QStringLiteral("DIR"), QStringLiteral("URL")}},
        {100,
         72,
         54,
         77,
         {QStringLiteral("SEL"), QStringLiteral("CROP"), QStringLiteral("ALL"), QStringLiteral("MISC")}},
        {150, 54, 104, 127, {QStringLiteral("ALL"), QStringLiteral("NONE"), QStringLiteral("INV")}},
        {200, 54, 154, 177, {QStringLiteral("MISC"), QStringLiteral("INFO"), QStringLiteral("SORT")}},
        {250, 54, 204, 227, {QStringLiteral("OPEN"), QStringLiteral("SAVE"), QStringLiteral("NEW")}},
    };
    const int itemY[4] = {149, 130, 111, 168};
    for (const Strip& s : strips) {
        separator(c, s.separatorX, 111, s.separatorH);
        for (int i = 0; i < s.items.size(); ++i) {
            popupItem(c, s.normalX, itemY[i], s.items.at(i), false);
            popupItem(c, s.selectedX, itemY[i], s.items.at(i), true);
        }
    }
    return c.image();
}

QImage FrameSheets::gen()
{
    Canvas c(178, 103, body);
    const QRgb plateActive = 0xff16191e;
    // Title pieces (25x20): left, left filler, text background, right-left,
    // right filler, right end with the close button.
    for (int active = 0; active < 2; ++active) {
        const int y = active ? 0 : 21;
        const bool a = active != 0;
        for (int p = 0; p < 6; ++p) {
            const int x = 26 * p;
            frameTitle(c, QRect(x, y, 25, 20), a, p == 0, p == 5);
            switch (p) {
            case 0:
                grip(c, x + 4, y, 21, a);
                break;
            case 1:
                grip(c, x, y, 20, a);
                break;
            case 2:
                c.fill(QRect(x, y + 3, 25, 9), a ? plateActive : bodyDark);
                c.hline(x, y + 3, 25, shadow);
                c.hline(x, y + 11, 25, a ? bodyLight : body);
                break;
            case 3:
                grip(c, x + 5, y, 20, a);
                break;
            case 4:
                grip(c, x, y, 25, a);
                break;
            case 5:
                grip(c, x, y, 12, a);
                SkinArt::smallButton(c, x + 14, y + 3, SkinArt::Icon::Close, false);
                break;
            }
        }
    }
    // Bottom left and right, 125x14 each.
    for (int part = 0; part < 2; ++part) {
        const int y = part ? 57 : 42;
        c.fill(QRect(0, y, 125, 14), body);
        c.hline(0, y, 125, shadow);
        c.hline(0, y + 1, 125, bodyLight);
        c.hline(0, y + 13, 125, shadow);
        if (part == 0) {
            c.vline(0, y, 14, shadow);
            c.vline(1, y + 1, 12, bevelLight);
            c.text(PixelFont::label(), 14, y + 5, QStringLiteral("KAVIO"), labelDim);
        } else {
            c.vline(124, y, 14, shadow);
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i <= k; ++i) {
                    const int gx = 121 - 3 * (k - i);
                    const int gy = y + 11 - 3 * i;
                    c.pixel(gx, gy, bevelLight);
                    c.pixel(gx + 1, gy + 1, shadow);
                }
        }
    }
    // Bottom middle tile.
    c.fill(QRect(127, 72, 25, 14), body);
    c.hline(127, 72, 25, shadow);
    c.hline(127, 73, 25, bodyLight);
    c.hline(127, 85, 25, shadow);
    for (int x = 129; x < 152; x += 4)
        c.pixel(x, 79, bodyLight);
    // Side borders, big and small.
    sideTile(c, QRect(127, 42, 11, 29), true);
    sideTile(c, QRect(139, 42, 8, 29), false);
    sideTile(c, QRect(158, 42, 11, 24), true);
    sideTile(c, QRect(170, 42, 8, 24), false);
    // Close pressed.
    SkinArt::smallButton(c, 148, 42, SkinArt::Icon::Close, true);
    // The box over the grip of a window that can't be resized.
    c.fill(QRect(118, 72, 7, 7), body);
    c.bevel(QRect(118, 72, 7, 7), bodyLight, shadow);
    c.pixel(121, 75, bodyDeep);
    // Digit glyphs (x < 118) and letter glyphs.
    // The digit row ends well before x 118, where the grip box sits.
    glyphRow(c, 72, QStringLiteral("0123456789-:"));
    QString letters;
    for (char ch = 'A'; ch <= 'Z'; ++ch)
        letters += QChar(ch);
    glyphRow(c, 88, letters);
    return c.image();
}

QImage FrameSheets::genEx()
{
    Canvas c(65, 1, body);
    c.pixel(48, 0, 0xff0b1317); // item background
    c.pixel(50, 0, 0xff9fd6e0); // item text
    c.pixel(52, 0, body); // window background
    c.pixel(58, 0, bodyLight); // divider
    c.pixel(60, 0, 0xff1e4a5e); // selection
    c.pixel(62, 0, bodyDark); // list header background
    c.pixel(64, 0, labelBright); // list header text
    return c.image();
}

} // namespace kavio::skingen
