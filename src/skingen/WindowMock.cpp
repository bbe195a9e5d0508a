// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowMock.h"

#include "Canvas.h"
#include "EqualizerSheets.h"
#include "FrameSheets.h"
#include "MainSheets.h"
#include "Palette.h"
#include "SkinArt.h"

#include <cmath>
#include <vector>

namespace kavio::skingen {

namespace {

// Cells of the TEXT sheet for a string, as the bitmap font looks them up.
void bitmapText(Canvas& c, const QImage& text, int x, int y, const QString& s)
{
    // The order here is the order of cells in the sheet's second row from column 11 on: '.' is
    // column 11, ':' column 12 and '#' column 30. Moving a character would select another one's
    // cell.
    const QString punctuation = QStringLiteral(".:()-'!_+\\/[]^&%,=$#");
    for (QChar ch : s.toUpper()) {
        // Column 30 of the first row serves spaces and any character not matched below.
        int col = 30;
        int row = 0;
        if (ch >= 'A' && ch <= 'Z')
            col = ch.unicode() - 'A';
        else if (ch.isDigit()) {
            col = ch.digitValue();
            row = 1;
        } else if (punctuation.contains(ch)) {
            col = 11 + static_cast<int>(punctuation.indexOf(ch));
            row = 1;
        }
        // Cells are 5x6 and the pen moves a fixed 5 pixels. A '3' is column 3 of row 1, cut from
        // (15, 6).
        c.blit(x, y, text, QRect(5 * col, 6 * row, 5, 6));
        x += 5;
    }
}

} // namespace

QImage WindowMock::mainWindow()
{
    Canvas c(275, 116, palette::body);
    const QImage main = MainSheets::main();
    const QImage title = MainSheets::titleBar();
    const QImage cbuttons = MainSheets::cButtons();
    const QImage shufrep = MainSheets::shufRep();
    const QImage monoster = MainSheets::monoSter();
    const QImage playpaus = MainSheets::playPaus();
    const QImage posbar = MainSheets::posBar();
    const QImage volume = MainSheets::volume();
    const QImage balance = MainSheets::balance();
    const QImage numbers = MainSheets::numbers(false);
    const QImage text = MainSheets::text();

    // The background goes first, since the sprites that follow replace parts of it.
    c.blit(0, 0, main, main.rect());
    c.blit(0, 0, title, QRect(27, 0, 275, 14));
    c.blit(6, 3, title, QRect(0, 0, 9, 9));
    c.blit(244, 3, title, QRect(9, 0, 9, 9));
    c.blit(254, 3, title, QRect(0, 18, 9, 9));
    c.blit(264, 3, title, QRect(18, 0, 9, 9));
    c.blit(10, 22, title, QRect(304, 0, 8, 43));
    c.blit(11, 22 + 11, title, QRect(313, 55, 7, 8)); // always on top is on
    // Playing, 03:42.
    c.blit(26, 28, playpaus, QRect(0, 0, 9, 9));
    // This 3-pixel sprite covers columns 24 to 26 and the one before it starts at 26, so the
    // shared column shows whichever is drawn last.
    c.blit(24, 28, playpaus, QRect(36, 0, 3, 9));
    const int digits[4] = {0, 3, 4, 2};
    // Digits are 9 wide, which leaves 3 pixels within a pair and 9 between minutes and seconds.
    // Digit d is cut from x = 9 * d.
    const int slotX[4] = {12, 24, 42, 54};
    for (int i = 0; i < 4; ++i)
        c.blit(36 + slotX[i], 26, numbers, QRect(9 * digits[i], 0, 9, 13));
    c.blit(36, 26, numbers, QRect(90, 0, 9, 13));
    // A spectrum in the visualizer.
    for (int b = 0; b < 19; ++b) {
        // The height stays between 2 and 15, and the last factor makes the bars shrink to the
        // right. Bar 0 gives 13 * 0.565, rounded to 7, plus 2, so 9 rows. Bars grow upwards from
        // row 58.
        const int h = 2 + static_cast<int>(std::lround(13 * std::fabs(std::sin(b * 0.55 + 0.6)) * (1.0 - b / 30.0)));
        for (int j = 0; j < h; ++j)
            c.fill(QRect(24 + 4 * b, 58 - j, 3, 1), SkinArt::levelColour(j / 15.0));
    }
    bitmapText(c, text, 111, 27, QStringLiteral("1. Kavio - Original default skin (4:21)"));
    bitmapText(c, text, 111, 43, QStringLiteral("320"));
    bitmapText(c, text, 156, 43, QStringLiteral("44"));
    c.blit(212, 41, monoster, QRect(29, 12, 28, 12));
    c.blit(239, 41, monoster, QRect(0, 0, 29, 12));
    // Frames lie 15 rows apart and 13 of them are shown, so frame 19 starts at row 285.
    c.blit(107, 57, volume, QRect(0, 15 * 19, 68, 13));
    c.blit(107 + 38, 58, volume, QRect(15, 422, 14, 11));
    c.blit(177, 57, balance, QRect(9, 0, 38, 13));
    // A 14-pixel knob in a 38-pixel track is centred at (38 - 14) / 2 = 12.
    c.blit(177 + 12, 58, balance, QRect(15, 422, 14, 11));
    c.blit(219, 58, shufrep, QRect(0, 73, 23, 12));
    c.blit(242, 58, shufrep, QRect(23, 61, 23, 12));
    c.blit(16, 72, posbar, QRect(0, 0, 249, 10));
    // The knob is 29 wide in a track of 249, so it can travel 220 pixels; 66 puts it at 30
    // percent.
    c.blit(16 + 66, 72, posbar, QRect(248, 0, 29, 10));
    const int tx[5] = {16, 39, 62, 85, 108};
    for (int i = 0; i < 5; ++i)
        c.blit(tx[i], 88, cbuttons, QRect(23 * i, i == 1 ? 18 : 0, i == 4 ? 22 : 23, 18));
    c.blit(136, 89, cbuttons, QRect(114, 0, 22, 16));
    c.blit(164, 89, shufrep, QRect(28, 0, 47, 15));
    c.blit(210, 89, shufrep, QRect(0, 30, 28, 15));
    return c.image();
}

QImage WindowMock::equalizer()
{
    Canvas c(275, 116, palette::body);
    const QImage eq = EqualizerSheets::eqMain();
    c.blit(0, 0, eq, QRect(0, 0, 275, 116));
    c.blit(0, 0, eq, QRect(0, 134, 275, 14));
    c.blit(264, 3, eq, QRect(0, 116, 9, 9));
    c.blit(14, 18, eq, QRect(69, 119, 25, 12));
    c.blit(39, 18, eq, QRect(35, 119, 33, 12));
    c.blit(217, 18, eq, QRect(224, 164, 44, 12));
    c.blit(86, 17, eq, QRect(0, 294, 113, 19));
    const int values[11] = {32, 40, 46, 44, 36, 30, 28, 33, 40, 45, 48};
    for (int i = 0; i < 11; ++i) {
        const int x = i == 0 ? 21 : 60 + 18 * i;
        // Scales 0 to 63 to frames 0 to 27, which lie in two rows of 14. A value of 28 gives frame
        // 12 at (193, 164); 32 gives frame 14, the first one of the row at 229.
        const int frame = static_cast<int>(std::lround(values[i] * 27.0 / 63.0));
        c.blit(x, 38, eq, QRect(13 + 15 * (frame % 14), frame < 14 ? 164 : 229, 14, 63));
        // An 11-pixel knob in a 63-pixel track can move 52. Higher values sit higher: 63 puts the
        // knob at the top, and 0 puts it 51 pixels down.
        c.blit(x + 1, 38 + ((63 - values[i]) * 52) / 64, eq, QRect(0, 164, 11, 11));
        // Slider 0 stands apart and has no point on the curve; the other ten lie 12 pixels apart.
        if (i > 0) {
            const int gx = 86 + 2 + (i - 1) * 12;
            const int gy = 18 - values[i] * 18 / 63;
            // Joins this point to the next with a straight line. The test on i keeps the last
            // slider from reading past the end of values. Values 40 and 46 give heights 7 and 5,
            // so that piece rises two rows.
            for (int k = 0; k < 12 && i < 10; ++k) {
                const int y = gy + (k * ((18 - values[i + 1] * 18 / 63) - gy)) / 12;
                // The line takes its colour from a strip in the sheet, one pixel for each graph
                // row, so it changes with height.
                c.pixel(gx + k, 17 + y, eq.pixel(115, 294 + y));
            }
        }
    }
    return c.image();
}

QImage WindowMock::playlist()
{
    Canvas c(275, 116, 0xff0b1317);
    const QImage pl = FrameSheets::plEdit();
    const QImage text = MainSheets::text();
    // Title: corner, part tile, tiles, title, part tile, tiles, corner.
    c.blit(0, 0, pl, QRect(0, 0, 25, 20));
    // The 100-pixel title leaves 62 pixels on its left and 63 on its right between the corners, so
    // one tile on each side is cut to 12 or 13 and the others stay 25.
    c.blit(25, 0, pl, QRect(127, 0, 12, 20));
    c.blit(37, 0, pl, QRect(127, 0, 25, 20));
    c.blit(62, 0, pl, QRect(127, 0, 25, 20));
    c.blit(87, 0, pl, QRect(26, 0, 100, 20));
    c.blit(187, 0, pl, QRect(127, 0, 13, 20));
    c.blit(200, 0, pl, QRect(127, 0, 25, 20));
    c.blit(225, 0, pl, QRect(127, 0, 25, 20));
    c.blit(250, 0, pl, QRect(153, 0, 25, 20));
    // Two 29-pixel side pieces fill rows 20 to 77 exactly, up to the 38-pixel bottom bar at 78.
    for (int y : {20, 49}) {
        c.blit(0, y, pl, QRect(0, 42, 12, 29));
        c.blit(255, y, pl, QRect(31, 42, 20, 29));
    }
    c.blit(0, 78, pl, QRect(0, 72, 125, 38));
    c.blit(125, 78, pl, QRect(126, 72, 150, 38));
    c.blit(260, 20, pl, QRect(52, 53, 8, 18));
    const char* rows[] = {"1. Aurora - Northern Lines", "2. Basalt - Slow Tide", "3. Kavio - Graphite",
                          "4. Lumen - Cold Start",      "5. Mira - Half Light",  "6. Orbit - Signal"};
    for (int i = 0; i < 6; ++i) {
        // The highlight goes down before the text of its row, and its 243 pixels fit between the
        // 12-pixel left and 20-pixel right sides.
        if (i == 2)
            c.fill(QRect(12, 22 + 9 * i, 243, 9), 0xff1e4a5e);
        bitmapText(c, text, 14, 24 + 9 * i, QString::fromLatin1(rows[i]));
    }
    bitmapText(c, text, 133, 89, QStringLiteral("0:42/24:10"));
    bitmapText(c, text, 191, 101, QStringLiteral("03:42"));
    return c.image();
}

QImage WindowMock::shadeStrips()
{
    // Three 14-pixel strips with two rows between them, starting at 0, 16 and 32.
    Canvas c(275, 14 * 3 + 4, palette::body);
    const QImage title = MainSheets::titleBar();
    const QImage text = MainSheets::text();
    const QImage eqex = EqualizerSheets::eqEx();
    const QImage pl = FrameSheets::plEdit();
    // Main window, shaded: strip, title buttons, timer, seek knob.
    c.blit(0, 0, title, QRect(27, 29, 275, 14));
    c.blit(6, 3, title, QRect(0, 0, 9, 9));
    c.blit(244, 3, title, QRect(9, 0, 9, 9));
    c.blit(254, 3, title, QRect(0, 27, 9, 9));
    c.blit(264, 3, title, QRect(18, 0, 9, 9));
    bitmapText(c, text, 127, 4, QStringLiteral("03:42"));
    c.blit(226, 4, title, QRect(0, 36, 3, 7));
    c.blit(226 + 5, 4, title, QRect(20, 36, 3, 7));
    for (int b = 0; b < 9; ++b)
        c.fill(QRect(80 + 4 * b, 5 + (b * 7) % 4, 3, 5 - (b * 7) % 4), SkinArt::levelColour(0.3 + b / 12.0));
    // Equalizer, shaded.
    c.blit(0, 16, eqex, QRect(0, 0, 275, 14));
    c.blit(264, 16 + 3, eqex, QRect(11, 38, 9, 9));
    c.blit(61 + 60, 16 + 4, eqex, QRect(4, 30, 3, 7));
    c.blit(164 + 20, 16 + 4, eqex, QRect(14, 30, 3, 7));
    // Playlist, shaded: left end, tiles, right end.
    const int y = 32;
    c.blit(0, y, pl, QRect(72, 42, 25, 14));
    // Eight 25-pixel tiles between the 25-pixel left end and the 50-pixel right end make up 275.
    for (int x = 25; x < 225; x += 25)
        c.blit(x, y, pl, QRect(72, 57, 25, 14));
    c.blit(225, y, pl, QRect(99, 42, 50, 14));
    bitmapText(c, text, 5, y + 4, QStringLiteral("3. Kavio - Graphite (4:21)"));
    return c.image();
}

QImage WindowMock::framedWindow()
{
    const int W = 275, H = 116;
    Canvas c(W, H, 0xff0b1317);
    const QImage gen = FrameSheets::gen();
    // Letter glyphs found the way the frame reader scans them.
    std::vector<QRect> glyphs;
    // The first pixel of row 90 gives the separator colour, and each run of other colours is one
    // letter, A to Z in order. The scans have no bound, so the row must hold 26 runs, each closed
    // by a separator.
    const QRgb sep = gen.pixel(0, 90);
    for (int x = 0, i = 0; i < 26; ++i) {
        while (gen.pixel(x, 90) == sep)
            ++x;
        int w = 0;
        while (gen.pixel(x + w, 90) != sep)
            ++w;
        glyphs.emplace_back(x, 88, w, 7);
        x += w + 1;
    }
    const QString title = QStringLiteral("ALBUM ART");
    int tw = 0;
    // The letter is used as an index from 'A', so the title may hold only capitals and spaces.
    for (QChar ch : title)
        tw += ch == ' ' ? 5 : glyphs[static_cast<std::size_t>(ch.unicode() - 'A')].width();
    // Rounds the text width up to whole 25-pixel tiles: 60 becomes 75.
    const int area = (tw + 24) / 25 * 25;
    c.blit(0, 0, gen, QRect(0, 0, 25, 20));
    int x = 25;
    // The 100 covers two corners and the two end pieces of the title. An area of 75 leaves 4
    // fillers, two on each side; an odd one would go to the right, where the loop runs on to the
    // corner.
    const int fillers = (W - 100 - area) / 25;
    for (int i = 0; i < fillers / 2; ++i, x += 25)
        c.blit(x, 0, gen, QRect(104, 0, 25, 20));
    c.blit(x, 0, gen, QRect(26, 0, 25, 20));
    x += 25;
    // Must be taken before the loop below moves x past the title area.
    const int textX = x + (area - tw) / 2 + 1;
    for (int i = 0; i < area / 25; ++i, x += 25)
        c.blit(x, 0, gen, QRect(52, 0, 25, 20));
    c.blit(x, 0, gen, QRect(78, 0, 25, 20));
    x += 25;
    for (; x < W - 25; x += 25)
        c.blit(x, 0, gen, QRect(104, 0, std::min(25, W - 25 - x), 20));
    c.blit(W - 25, 0, gen, QRect(130, 0, 25, 20));
    int pen = textX;
    for (QChar ch : title) {
        if (ch == ' ') {
            pen += 5;
            continue;
        }
        const QRect g = glyphs[static_cast<std::size_t>(ch.unicode() - 'A')];
        c.blit(pen, 4, gen, g);
        pen += g.width();
    }
    // With a height of 116 this places pieces at 20 and 49, ending at 78, where the 24-pixel lower
    // sides begin. Those reach row 102, the top of the bottom strip.
    for (int y = 20; y + 29 <= H - 38; y += 29) {
        c.blit(0, y, gen, QRect(127, 42, 11, 29));
        c.blit(W - 8, y, gen, QRect(139, 42, 8, 29));
    }
    c.blit(0, H - 38, gen, QRect(158, 42, 11, 24));
    c.blit(W - 8, H - 38, gen, QRect(170, 42, 8, 24));
    c.blit(0, H - 14, gen, QRect(0, 42, 125, 14));
    for (int bx = 125; bx < W - 125; bx += 25)
        c.blit(bx, H - 14, gen, QRect(127, 72, 25, 14));
    c.blit(W - 125, H - 14, gen, QRect(0, 57, 125, 14));
    return c.image();
}

} // namespace kavio::skingen
