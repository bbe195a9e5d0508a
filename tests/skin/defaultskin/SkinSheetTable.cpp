// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinSheetTable.h"

namespace kavio::test {

// Three hand-written tables describe a complete skin in pixel coordinates: the rectangles cut from
// its sheets, the smallest size of each sheet, and pairs of rectangles that have to differ. Each
// function builds a fresh vector from literals and shares no state with the others, so the same
// coordinates appear in more than one place. Moving a rectangle therefore means changing its entry
// in the first table, any pair that uses it and, when it sets a sheet's right or bottom edge, the
// minimum size as well.
std::vector<SheetRect> skinSheetRects()
{
    std::vector<SheetRect> r;
    // mayBeFlat stays false unless true is passed last, which the table does for the text blanks,
    // the one-pixel colour samples and the one-row strips of the numbers sheet.
    auto add = [&](const char* sheet, int x, int y, int w, int h, const QString& what, bool flat = false) {
        r.push_back({QString::fromLatin1(sheet), QRect(x, y, w, h), what, flat});
    };
    add("main.bmp", 0, 0, 275, 116, "main background");

    add("titlebar.bmp", 0, 0, 9, 9, "menu normal");
    add("titlebar.bmp", 0, 9, 9, 9, "menu pressed");
    add("titlebar.bmp", 9, 0, 9, 9, "minimize normal");
    add("titlebar.bmp", 9, 9, 9, 9, "minimize pressed");
    add("titlebar.bmp", 18, 0, 9, 9, "close normal");
    add("titlebar.bmp", 18, 9, 9, 9, "close pressed");
    add("titlebar.bmp", 0, 18, 9, 9, "shade normal (unshaded)");
    add("titlebar.bmp", 9, 18, 9, 9, "shade pressed (unshaded)");
    add("titlebar.bmp", 0, 27, 9, 9, "shade normal (shaded)");
    add("titlebar.bmp", 9, 27, 9, 9, "shade pressed (shaded)");
    // The bars are not evenly spaced, so each top is listed. The bar at 29 is 14 high and covers
    // rows 29 to 42, which means it shares row 42 with the next one.
    const int barY[6] = {0, 15, 29, 42, 57, 72};
    for (int y : barY)
        add("titlebar.bmp", 27, y, 275, 14, QStringLiteral("title bar at y %1").arg(y));
    add("titlebar.bmp", 0, 36, 3, 7, "shade position bar background");
    for (int x : {17, 20, 23})
        add("titlebar.bmp", x, 36, 3, 7, QStringLiteral("shade position knob at x %1").arg(x));
    add("titlebar.bmp", 304, 0, 8, 43, "clutter bar enabled");
    add("titlebar.bmp", 312, 0, 8, 43, "clutter bar disabled");
    for (int i = 0; i < 5; ++i)
        add("titlebar.bmp", 304 + 8 * i, 44, 8, 43, QStringLiteral("clutter bar item %1 pressed").arg(i));
    add("titlebar.bmp", 313, 55, 7, 8, "always-on-top lit mark");
    add("titlebar.bmp", 329, 71, 7, 6, "double-size lit mark");

    const char* transport[5] = {"previous", "play", "pause", "stop", "next"};
    // The last button is one pixel narrower because eject starts at x 114: 23 * 4 + 22 is exactly
    // 114, and a width of 23 would cut into the eject column.
    for (int i = 0; i < 5; ++i)
        for (int y : {0, 18})
            add("cbuttons.bmp", 23 * i, y, i == 4 ? 22 : 23, 18, QStringLiteral("%1 at y %2").arg(transport[i]).arg(y));
    add("cbuttons.bmp", 114, 0, 22, 16, "eject normal");
    add("cbuttons.bmp", 114, 16, 22, 16, "eject pressed");

    for (int y : {0, 15, 30, 45}) {
        add("shufrep.bmp", 28, y, 47, 15, QStringLiteral("shuffle at y %1").arg(y));
        add("shufrep.bmp", 0, y, 28, 15, QStringLiteral("repeat at y %1").arg(y));
    }
    for (int x : {0, 46, 23, 69})
        for (int y : {61, 73})
            add("shufrep.bmp", x, y, 23, 12, QStringLiteral("EQ/PL toggle at %1,%2").arg(x).arg(y));

    for (int y : {0, 12}) {
        add("monoster.bmp", 0, y, 29, 12, QStringLiteral("stereo at y %1").arg(y));
        add("monoster.bmp", 29, y, 28, 12, QStringLiteral("mono at y %1").arg(y));
    }
    for (int x : {0, 9, 18, 27})
        add("playpaus.bmp", x, 0, 9, 9, QStringLiteral("play state symbol at x %1").arg(x));
    add("playpaus.bmp", 36, 0, 3, 9, "playing bar");

    add("posbar.bmp", 0, 0, 249, 10, "position bar background");
    add("posbar.bmp", 248, 0, 29, 10, "position knob normal");
    add("posbar.bmp", 278, 0, 29, 10, "position knob pressed");

    // Frames repeat every 15 rows but are 13 high, which leaves two rows between them; frame 27
    // covers rows 405 to 417 and ends above the knobs at 422. The volume sheet is cut twice per
    // frame, the balance rectangle lying within the volume one.
    for (int i = 0; i < 28; ++i) {
        add("volume.bmp", 0, 15 * i, 68, 13, QStringLiteral("volume frame %1").arg(i));
        add("volume.bmp", 9, 15 * i, 38, 13, QStringLiteral("balance frame %1 in the volume sheet").arg(i));
        add("balance.bmp", 9, 15 * i, 38, 13, QStringLiteral("balance frame %1").arg(i));
    }
    for (const char* sheet : {"volume.bmp", "balance.bmp"}) {
        // The normal knob is the right-hand one, at x 15, and the pressed knob is at x 0.
        add(sheet, 15, 422, 14, 11, "knob normal");
        add(sheet, 0, 422, 14, 11, "knob pressed");
    }

    add("eqmain.bmp", 0, 0, 275, 116, "EQ background");
    add("eqmain.bmp", 0, 134, 275, 14, "EQ title bar active");
    add("eqmain.bmp", 0, 149, 275, 14, "EQ title bar dimmed");
    add("eqmain.bmp", 0, 116, 9, 9, "EQ close normal");
    add("eqmain.bmp", 0, 125, 9, 9, "EQ close pressed");
    // The x values run normal, pressed, on, on-pressed, not left to right; AUTO below keeps the
    // same order.
    for (int x : {10, 128, 69, 187})
        add("eqmain.bmp", x, 119, 25, 12, QStringLiteral("ON at x %1").arg(x));
    for (int x : {35, 153, 94, 212})
        add("eqmain.bmp", x, 119, 33, 12, QStringLiteral("AUTO at x %1").arg(x));
    add("eqmain.bmp", 224, 164, 44, 12, "PRESETS normal");
    add("eqmain.bmp", 224, 176, 44, 12, "PRESETS pressed");
    // The 28 frames fill two rows of 14, with columns 15 pixels apart. Frame 13 is at 208,164 and
    // frame 14 wraps round to 13,229.
    for (int i = 0; i < 28; ++i)
        add("eqmain.bmp", 13 + 15 * (i % 14), i < 14 ? 164 : 229, 14, 63, QStringLiteral("EQ slider frame %1").arg(i));
    add("eqmain.bmp", 0, 164, 11, 11, "EQ knob normal");
    add("eqmain.bmp", 0, 176, 11, 11, "EQ knob pressed");
    add("eqmain.bmp", 0, 294, 113, 19, "graph background");
    add("eqmain.bmp", 0, 314, 113, 1, "preamp line");
    add("eqmain.bmp", 115, 294, 1, 19, "curve colour strip");

    add("eq_ex.bmp", 0, 0, 275, 14, "EQ shade bar active");
    add("eq_ex.bmp", 0, 15, 275, 14, "EQ shade bar dimmed");
    add("eq_ex.bmp", 11, 38, 9, 9, "EQ shade close normal");
    add("eq_ex.bmp", 11, 47, 9, 9, "EQ shade close pressed");
    add("eq_ex.bmp", 1, 47, 9, 9, "shade button pressed (shade view)");
    add("eq_ex.bmp", 1, 38, 9, 9, "shade button pressed (normal view)");
    for (int x : {1, 4, 7, 11, 14, 17})
        add("eq_ex.bmp", x, 30, 3, 7, QStringLiteral("shade knob at x %1").arg(x));

    // The inactive title pieces repeat the active ones 21 rows lower: each is 20 high, with one
    // row left between them.
    for (int y : {0, 21}) {
        add("pledit.bmp", 0, y, 25, 20, "PL title left corner");
        add("pledit.bmp", 26, y, 100, 20, "PL title centre");
        add("pledit.bmp", 127, y, 25, 20, "PL title fill");
        add("pledit.bmp", 153, y, 25, 20, "PL title right corner");
    }
    add("pledit.bmp", 0, 42, 12, 29, "left border tile");
    add("pledit.bmp", 31, 42, 20, 29, "right border tile");
    add("pledit.bmp", 0, 72, 125, 38, "bottom bar left");
    add("pledit.bmp", 179, 0, 25, 38, "bottom bar fill");
    add("pledit.bmp", 126, 72, 150, 38, "bottom bar right");
    add("pledit.bmp", 52, 42, 9, 9, "PL close pressed");
    add("pledit.bmp", 62, 42, 9, 9, "PL shade pressed (unshaded)");
    add("pledit.bmp", 150, 42, 9, 9, "PL shade pressed (shaded)");
    add("pledit.bmp", 72, 42, 25, 14, "PL shade strip left");
    add("pledit.bmp", 72, 57, 25, 14, "PL shade strip fill");
    add("pledit.bmp", 99, 42, 50, 14, "PL shade strip right active");
    add("pledit.bmp", 99, 57, 50, 14, "PL shade strip right inactive");
    add("pledit.bmp", 52, 53, 8, 18, "scroll knob normal");
    add("pledit.bmp", 61, 53, 8, 18, "scroll knob pressed");
    // The numbers of a strip depend on each other: separatorH is 18 per item, so three items give
    // 54 and four give 72, and selectedX is normalX plus 23.
    struct Strip {
        int separatorX, separatorH, normalX, selectedX, items;
    };
    const Strip strips[5] = {{48, 54, 0, 23, 3},
                             {100, 72, 54, 77, 4},
                             {150, 54, 104, 127, 3},
                             {200, 54, 154, 177, 3},
                             {250, 54, 204, 227, 3}};
    // Indexed by item number, so the order matters: it climbs the sheet from 149 to 111 and then
    // drops to 168. Only the strip with four items reaches the last entry, at 54,168 and 77,168. A
    // strip with five items would read past the array unless a fifth y is added.
    const int itemY[4] = {149, 130, 111, 168};
    for (const Strip& s : strips) {
        add("pledit.bmp", s.separatorX, 111, 3, s.separatorH, "strip separator");
        for (int i = 0; i < s.items; ++i) {
            add("pledit.bmp", s.normalX, itemY[i], 22, 18, QStringLiteral("strip item %1 normal").arg(i));
            add("pledit.bmp", s.selectedX, itemY[i], 22, 18, QStringLiteral("strip item %1 selected").arg(i));
        }
    }

    // TEXT: row 0 A-Z, ", @ and the blank (30); row 1 digits, U+0001 and
    // punctuation; row 2 the three accented letters, ? and *.
    for (int c = 0; c < 28; ++c)
        add("text.bmp", 5 * c, 0, 5, 6, QStringLiteral("text cell %1 of row 0").arg(c));
    add("text.bmp", 150, 0, 5, 6, "text blank cell", true);
    // This blank is off the 5-pixel grid: it starts inside column 28, x 140 to 144, which the loop
    // above stops short of.
    add("text.bmp", 142, 0, 3, 6, "blank used by the digit displays", true);
    for (int c = 0; c < 31; ++c)
        add("text.bmp", 5 * c, 6, 5, 6, QStringLiteral("text cell %1 of row 1").arg(c));
    for (int c = 0; c < 5; ++c)
        add("text.bmp", 5 * c, 12, 5, 6, QStringLiteral("text cell %1 of row 2").arg(c));
    add("text.bmp", 150, 4, 1, 1, "text background pixel", true);
    add("text.bmp", 0, 0, 20, 6, "text colour block");

    for (int i = 0; i < 10; ++i)
        add("numbers.bmp", 9 * i, 0, 9, 13, QStringLiteral("digit %1").arg(i));
    add("numbers.bmp", 90, 0, 9, 13, "blank digit");
    // Both strips lie in row 6, the middle of the 13 rows, and inside digit cells: x 20 to 24
    // belongs to digit 2 and x 9 to 13 to digit 1.
    add("numbers.bmp", 20, 6, 5, 1, "minus strip", true); // a minus is one line
    add("numbers.bmp", 9, 6, 5, 1, "blank strip", true);

    const int genX[6] = {0, 26, 52, 78, 104, 130};
    for (int x : genX)
        for (int y : {0, 21})
            add("gen.bmp", x, y, 25, 20, QStringLiteral("GEN title piece at %1,%2").arg(x).arg(y));
    add("gen.bmp", 0, 42, 125, 14, "GEN bottom left");
    add("gen.bmp", 0, 57, 125, 14, "GEN bottom right");
    add("gen.bmp", 127, 72, 25, 14, "GEN bottom middle");
    add("gen.bmp", 127, 42, 11, 29, "GEN left border big");
    add("gen.bmp", 139, 42, 8, 29, "GEN right border big");
    add("gen.bmp", 158, 42, 11, 24, "GEN left border small");
    add("gen.bmp", 170, 42, 8, 24, "GEN right border small");
    add("gen.bmp", 118, 72, 7, 7, "GEN box over the resize grip");
    add("gen.bmp", 148, 42, 9, 9, "GEN close pressed");

    for (int x : {48, 50, 52, 58, 60, 62, 64})
        add("genex.bmp", x, 0, 1, 1, QStringLiteral("library colour at x %1").arg(x), true);
    return r;
}

// With one exception, a size is the furthest right and bottom edge that skinSheetRects reaches on
// that sheet. For titlebar.bmp the last clutter item gives 304 + 8 * 4 + 8 = 344 across and 44 +
// 43 = 87 down. The exception is the height of gen.bmp: its listed rectangles end at row 86, below
// the 103 asked for here.
std::vector<SheetSize> minimumSheetSizes()
{
    return {
        {"main.bmp", 275, 116},   {"titlebar.bmp", 344, 87}, {"cbuttons.bmp", 136, 36}, {"shufrep.bmp", 92, 85},
        {"monoster.bmp", 57, 24}, {"playpaus.bmp", 39, 9},   {"posbar.bmp", 307, 10},   {"volume.bmp", 68, 433},
        {"balance.bmp", 47, 433}, {"eqmain.bmp", 275, 315},  {"eq_ex.bmp", 275, 56},    {"pledit.bmp", 276, 186},
        {"text.bmp", 155, 18},    {"gen.bmp", 178, 103},     {"genex.bmp", 65, 1},      {"numbers.bmp", 99, 13},
    };
}

// Both rectangles of a pair have the same size, so they can be compared pixel by pixel. Toggles
// are paired as off with pressed, off with on, and on with on-pressed; pressed and on-pressed are
// not paired with each other.
std::vector<RectPair> statePairs()
{
    std::vector<RectPair> p;
    auto add = [&](const char* sheet, QRect a, QRect b, const QString& what) {
        p.push_back({QString::fromLatin1(sheet), a, b, what});
    };
    for (int x : {0, 9, 18})
        add("titlebar.bmp", {x, 0, 9, 9}, {x, 9, 9, 9}, QStringLiteral("title button %1 pressed").arg(x));
    add("titlebar.bmp", {0, 18, 9, 9}, {9, 18, 9, 9}, "shade pressed (unshaded)");
    add("titlebar.bmp", {0, 27, 9, 9}, {9, 27, 9, 9}, "shade pressed (shaded)");
    add("titlebar.bmp", {0, 18, 9, 9}, {0, 27, 9, 9}, "shade shows the window's shade state");
    add("titlebar.bmp", {27, 0, 275, 14}, {27, 15, 275, 14}, "title bar dimmed");
    add("titlebar.bmp", {27, 29, 275, 14}, {27, 42, 275, 14}, "shade strip dimmed");
    add("titlebar.bmp", {27, 57, 275, 14}, {27, 72, 275, 14}, "egg bar dimmed");
    add("titlebar.bmp", {304, 0, 8, 43}, {312, 0, 8, 43}, "clutter bar disabled");
    for (int i = 0; i < 5; ++i)
        add("titlebar.bmp", {304, 0, 8, 43}, {304 + 8 * i, 44, 8, 43},
            QStringLiteral("clutter item %1 pressed").arg(i));
    // The unlit marks have no entry of their own in skinSheetRects. They are parts of the enabled
    // bar at 304,0, at offsets 1,11 and 1,27, and the lit ones have the same offsets within
    // pressed items 1 and 3.
    add("titlebar.bmp", {305, 11, 7, 8}, {313, 55, 7, 8}, "always-on-top mark lit");
    add("titlebar.bmp", {305, 27, 7, 6}, {329, 71, 7, 6}, "double-size mark lit");
    for (int i = 0; i < 5; ++i) {
        const int w = i == 4 ? 22 : 23;
        add("cbuttons.bmp", {23 * i, 0, w, 18}, {23 * i, 18, w, 18}, QStringLiteral("transport %1 pressed").arg(i));
    }
    add("cbuttons.bmp", {114, 0, 22, 16}, {114, 16, 22, 16}, "eject pressed");
    for (int x : {0, 28}) {
        const int w = x == 0 ? 28 : 47;
        add("shufrep.bmp", {x, 0, w, 15}, {x, 15, w, 15}, "shuffle/repeat pressed");
        add("shufrep.bmp", {x, 0, w, 15}, {x, 30, w, 15}, "shuffle/repeat on");
        add("shufrep.bmp", {x, 30, w, 15}, {x, 45, w, 15}, "shuffle/repeat on-pressed");
    }
    for (int x : {0, 23}) {
        // Pressed cells are 46 pixels to the right and lit cells 12 rows down, so the button at x
        // 23 has its on-pressed cell at 69,73.
        add("shufrep.bmp", {x, 61, 23, 12}, {x + 46, 61, 23, 12}, "EQ/PL pressed");
        add("shufrep.bmp", {x, 61, 23, 12}, {x, 73, 23, 12}, "EQ/PL on");
        add("shufrep.bmp", {x, 73, 23, 12}, {x + 46, 73, 23, 12}, "EQ/PL on-pressed");
    }
    add("monoster.bmp", {0, 0, 29, 12}, {0, 12, 29, 12}, "stereo lit");
    add("monoster.bmp", {29, 0, 28, 12}, {29, 12, 28, 12}, "mono lit");
    add("posbar.bmp", {248, 0, 29, 10}, {278, 0, 29, 10}, "position knob pressed");
    for (const char* sheet : {"volume.bmp", "balance.bmp"})
        add(sheet, {15, 422, 14, 11}, {0, 422, 14, 11}, "knob pressed");
    add("eqmain.bmp", {0, 116, 9, 9}, {0, 125, 9, 9}, "EQ close pressed");
    add("eqmain.bmp", {10, 119, 25, 12}, {128, 119, 25, 12}, "ON pressed");
    add("eqmain.bmp", {10, 119, 25, 12}, {69, 119, 25, 12}, "ON on");
    add("eqmain.bmp", {69, 119, 25, 12}, {187, 119, 25, 12}, "ON on-pressed");
    add("eqmain.bmp", {35, 119, 33, 12}, {153, 119, 33, 12}, "AUTO pressed");
    add("eqmain.bmp", {35, 119, 33, 12}, {94, 119, 33, 12}, "AUTO on");
    add("eqmain.bmp", {94, 119, 33, 12}, {212, 119, 33, 12}, "AUTO on-pressed");
    add("eqmain.bmp", {224, 164, 44, 12}, {224, 176, 44, 12}, "PRESETS pressed");
    add("eqmain.bmp", {0, 164, 11, 11}, {0, 176, 11, 11}, "EQ knob pressed");
    add("eqmain.bmp", {0, 134, 275, 14}, {0, 149, 275, 14}, "EQ title dimmed");
    add("eq_ex.bmp", {0, 0, 275, 14}, {0, 15, 275, 14}, "EQ shade bar dimmed");
    add("eq_ex.bmp", {11, 38, 9, 9}, {11, 47, 9, 9}, "EQ shade close pressed");
    for (int x : {0, 26, 127, 153})
        add("pledit.bmp", {x, 0, x == 26 ? 100 : 25, 20}, {x, 21, x == 26 ? 100 : 25, 20}, "PL title inactive");
    add("pledit.bmp", {99, 42, 50, 14}, {99, 57, 50, 14}, "PL shade strip right inactive");
    add("pledit.bmp", {52, 53, 8, 18}, {61, 53, 8, 18}, "scroll knob pressed");
    // The inner loop covers the three items that all five strips have. The fourth, at y 168,
    // exists only in the strip at x 54 and is added separately afterwards.
    for (int x : {0, 54, 104, 154, 204})
        for (int y : {149, 130, 111})
            add("pledit.bmp", {x, y, 22, 18}, {x + 23, y, 22, 18}, "strip item selected");
    add("pledit.bmp", {54, 168, 22, 18}, {77, 168, 22, 18}, "strip item 3 selected");
    for (int x : {0, 26, 52, 78, 104, 130})
        add("gen.bmp", {x, 0, 25, 20}, {x, 21, 25, 20}, "GEN title piece inactive");
    // The normal close button has no cell of its own. It is part of the active title piece at x
    // 130, at offset 14,3, so the pressed cell is compared with that area.
    add("gen.bmp", {130 + 14, 3, 9, 9}, {148, 42, 9, 9}, "GEN close pressed");
    return p;
}

} // namespace kavio::test
