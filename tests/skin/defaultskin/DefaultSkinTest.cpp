// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/defaultskin/DefaultSkin.h"

#include "SkinSheetTable.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <zip.h>

#include <map>

namespace kavio {
namespace {

// Tests the built-in skin as its readers meet it: file names, sheet sizes, pixel contents, text
// files, cursors and the archive copy. Raw bytes come through readResource(), which yields an
// empty array when a file can't be opened, so a missing file shows up as failed expectations. The
// sheet() function decodes those bytes once per name, after DefaultSkin::init(), and keeps the
// image for later tests. The pixel tests then compare rectangles of these images with small
// helpers for colour sets, equality, brightness and distance.
QByteArray readResource(const QString& name)
{
    QFile f(DefaultSkin::path(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Returns a reference into the static cache. Map nodes don't move, so a caller can hold one sheet
// while it asks for another. A sheet that fails to load is cached too, as a null image, and isn't
// tried again.
const QImage& sheet(const QString& fileName)
{
    static std::map<QString, QImage> cache;
    auto it = cache.find(fileName);
    if (it == cache.end()) {
        DefaultSkin::init();
        QImage image;
        image.loadFromData(readResource(fileName), "BMP");
        // One common format for all sheets, so pixel values and image comparisons don't depend on
        // each BMP's own depth or palette.
        it = cache.emplace(fileName, image.convertToFormat(QImage::Format_ARGB32)).first;
    }
    return it->second;
}

// The distinct pixel values within r, without order or counts. A size of 1 means a flat area,
// which is how the tests tell an empty cell from a drawn one.
QSet<QRgb> colours(const QImage& image, const QRect& r)
{
    QSet<QRgb> out;
    for (int y = r.y(); y < r.y() + r.height(); ++y)
        for (int x = r.x(); x < r.x() + r.width(); ++x)
            out.insert(image.pixel(x, y));
    return out;
}

// Copies of different sizes are never equal. QImage::copy() fills whatever lies outside the image
// with transparent pixels, so callers must know that both rectangles are on the sheet.
bool samePixels(const QImage& image, const QRect& a, const QRect& b) { return image.copy(a) == image.copy(b); }

// The weights add up to 1000 and the sum isn't divided, so results run from 0 (black) to 255000
// (white). Thresholds compared with it must use that scale.
int brightness(QRgb c) { return qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114; }

// Squared distance of two colours, as the text colour scan measures it.
int distance(QRgb a, QRgb b)
{
    // No root is taken, so callers compare with squared limits such as 120 * 120 = 14400. Black
    // against white gives 3 * 255 * 255 = 195075, the largest possible result.
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Shared by the resource list, the BMP checks and the archive test: a sheet added to or removed
// from the skin has to be changed here as well.
const QStringList kSheets = {
    "main.bmp",   "titlebar.bmp", "cbuttons.bmp", "shufrep.bmp", "monoster.bmp", "playpaus.bmp",
    "posbar.bmp", "volume.bmp",   "balance.bmp",  "eqmain.bmp",  "eq_ex.bmp",    "pledit.bmp",
    "text.bmp",   "gen.bmp",      "genex.bmp",    "numbers.bmp", "nums_ex.bmp",
};

// Region cursors and the asset each falls back to.
const std::map<QString, QString> kRegionAsset = {
    {"close", "danger"},      {"mainmenu", "danger1"},  {"min", "danger1"},      {"winbut", "danger1"},
    {"posbar", "lrscroll"},   {"wsposbar", "lrscroll"}, {"normal", "danger1"},   {"titlebar", "move"},
    {"volbal", "lrscroll"},   {"songname", "lrscroll"}, {"wsnormal", "danger1"}, {"eqclose", "danger"},
    {"eqnormal", "danger1"},  {"eqslid", "cur00001"},   {"eqtitle", "move"},     {"pclose", "danger"},
    {"pwinbut", "danger1"},   {"psize", "resize"},      {"pnormal", "danger1"},  {"ptbar", "move"},
    {"pvscroll", "cur00001"}, {"pwsnorm", "danger1"},
};
// Hot spots: arrows point with their tip, the others with their centre.
const std::map<QString, QPoint> kAssetHotSpot = {
    {"danger", {0, 0}},     {"danger1", {0, 0}},    {"move", {11, 11}},
    {"lrscroll", {11, 11}}, {"cur00001", {11, 11}}, {"resize", {11, 11}},
};

// All names the resources must hold: 17 sheets, 2 text files, 22 region cursors and the 6 cursor
// assets, 47 in all. The archive test builds its own list, because the archive leaves out the
// assets.
QStringList expectedFiles()
{
    QStringList files = kSheets;
    files << "pledit.txt"
          << "viscolor.txt";
    for (const auto& [region, asset] : kRegionAsset)
        files << region + ".cur";
    for (const auto& [asset, hot] : kAssetHotSpot)
        files << asset + ".cur";
    // The comparison with DefaultSkin::fileNames() goes entry by entry, so the order counts as
    // much as the names.
    files.sort();
    return files;
}

TEST(DefaultSkinResources, AreReachableAfterInitAndNamedInLowerCase)
{
    DefaultSkin::init();
    DefaultSkin::init(); // a second call is harmless
    EXPECT_EQ(DefaultSkin::fileNames(), expectedFiles());
    for (const QString& name : expectedFiles()) {
        EXPECT_TRUE(QFile::exists(DefaultSkin::path(name))) << name.toStdString();
        EXPECT_FALSE(readResource(name).isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(DefaultSkin::path("MAIN.BMP"), ":/defaultskin/main.bmp");
    EXPECT_TRUE(DefaultSkin::contains("Main.bmp"));
    EXPECT_TRUE(DefaultSkin::contains("PLEDIT.TXT"));
    // Lookups ignore case, but a name that isn't in the skin, an empty name and a path that leaves
    // the directory must all be refused.
    EXPECT_FALSE(DefaultSkin::contains("region.txt"));
    EXPECT_FALSE(DefaultSkin::contains(""));
    EXPECT_FALSE(DefaultSkin::contains("../main.bmp"));
}

TEST(DefaultSkinSheets, AreBmpFilesOfAtLeastTheMinimumSize)
{
    for (const QString& name : kSheets) {
        const QByteArray bytes = readResource(name);
        // "BM" is the signature every BMP file starts with. An unreadable resource is an empty
        // array and stops the test here.
        ASSERT_TRUE(bytes.startsWith("BM")) << name.toStdString();
        EXPECT_FALSE(sheet(name).isNull()) << name.toStdString();
    }
    for (const auto& s : test::minimumSheetSizes()) {
        const QImage& image = sheet(s.sheet);
        EXPECT_GE(image.width(), s.width) << s.sheet.toStdString();
        EXPECT_GE(image.height(), s.height) << s.sheet.toStdString();
    }
    // The digit sheets decide their layout by width.
    EXPECT_NE(sheet("numbers.bmp").width(), 108);
    // 108 is twelve cells of 9 pixels; the twelfth starts at x 99, where the digit test below
    // looks for it.
    EXPECT_EQ(sheet("nums_ex.bmp").width(), 108);
}

TEST(DefaultSkinSheets, EveryRectangleLiesInsideItsSheetAndShowsSomething)
{
    for (const test::SheetRect& r : test::skinSheetRects()) {
        const QImage& image = sheet(r.sheet);
        const std::string what = (r.sheet + ": " + r.what).toStdString();
        // Stops the test before colours() would read pixels outside the sheet.
        ASSERT_TRUE(image.rect().contains(r.rect)) << what;
        if (!r.mayBeFlat) {
            EXPECT_GE(colours(image, r.rect).size(), 2) << what << " is a single flat colour";
        }
    }
}

TEST(DefaultSkinSheets, PressedLitAndDimmedStatesDifferFromTheirNormalState)
{
    for (const test::RectPair& p : test::statePairs()) {
        const QImage& image = sheet(p.sheet);
        // Without this check, a rectangle off the sheet would be copied as transparent pixels,
        // differ from its partner and pass for a distinct state.
        ASSERT_TRUE(image.rect().contains(p.a) && image.rect().contains(p.b)) << p.what.toStdString();
        EXPECT_FALSE(samePixels(image, p.a, p.b)) << (p.sheet + ": " + p.what).toStdString();
    }
}

TEST(DefaultSkinSheets, PressedButtonsAreDarkerThanNormalOnes)
{
    // The mean on the 0 to 255000 scale of brightness(), rounded down. The rectangle must not be
    // empty, since its area is the divisor.
    auto meanBrightness = [](const QImage& image, const QRect& r) {
        long long sum = 0;
        for (int y = r.y(); y < r.y() + r.height(); ++y)
            for (int x = r.x(); x < r.x() + r.width(); ++x)
                sum += brightness(image.pixel(x, y));
        return sum / (r.width() * r.height());
    };
    // Buttons repeat every 23 pixels. A strip of 20 by 3 just inside the top edge is compared with
    // the same strip 18 rows lower, in the pressed image: for the fifth button, x 93 to 112 at y 1
    // and at y 19.
    const QImage& cb = sheet("cbuttons.bmp");
    for (int i = 0; i < 5; ++i)
        EXPECT_LT(meanBrightness(cb, {23 * i + 1, 19, 20, 3}), meanBrightness(cb, {23 * i + 1, 1, 20, 3}))
            << "transport " << i;
    const QImage& tb = sheet("titlebar.bmp");
    EXPECT_LT(meanBrightness(tb, {18, 9, 9, 9}), meanBrightness(tb, {18, 0, 9, 9}));
}

TEST(DefaultSkinSheets, SliderFramesAreDistinctAndRiseInColour)
{
    // A sheet and the function that turns a frame number, 0 to 27, into its rectangle, so one loop
    // can serve different layouts.
    struct Frames {
        const char* sheet;
        std::function<QRect(int)> rect;
    };
    // Volume and balance stack their frames 15 pixels apart. The equalizer has two rows of 14:
    // frame 13 lies at x 13 + 15 * 13 = 208, y 164, and frame 14 starts again at x 13, y 229.
    const Frames sets[] = {
        {"volume.bmp", [](int i) { return QRect(0, 15 * i, 68, 13); }},
        {"balance.bmp", [](int i) { return QRect(9, 15 * i, 38, 13); }},
        {"eqmain.bmp", [](int i) { return QRect(13 + 15 * (i % 14), i < 14 ? 164 : 229, 14, 63); }},
    };
    // Only neighbouring frames are compared, so each step of the slider has to be visible; frames
    // further apart may still look alike.
    for (const Frames& f : sets) {
        const QImage& image = sheet(f.sheet);
        for (int i = 1; i < 28; ++i)
            EXPECT_FALSE(samePixels(image, f.rect(i - 1), f.rect(i))) << f.sheet << " frames " << i - 1 << "/" << i;
    }
    // Volume: the lit share grows and its colour goes from low to high.
    const QImage& vol = sheet("volume.bmp");
    // The top left pixel serves as the unlit colour that the lit pixels are measured against.
    const QRgb body = vol.pixel(0, 0);
    // Counts a pixel as lit when its blue is more than 60 above that of the body, and returns the
    // count with the brightness of the brightest lit pixel, or 0 if none is lit. The bottom two of
    // the frame's 13 rows aren't scanned.
    auto litPixels = [&](int frame) {
        int n = 0;
        int brightest = 0;
        for (int y = 15 * frame; y < 15 * frame + 11; ++y)
            for (int x = 0; x < 68; ++x)
                if (qBlue(vol.pixel(x, y)) > qBlue(body) + 60) {
                    ++n;
                    brightest = std::max(brightest, brightness(vol.pixel(x, y)));
                }
        return std::pair{n, brightest};
    };
    // Below any possible count, so frame 0 passes even with nothing lit. Later frames may repeat a
    // count but never drop below the one before.
    int lastCount = -1;
    for (int i = 0; i < 28; ++i) {
        const auto [count, bright] = litPixels(i);
        EXPECT_GE(count, lastCount) << "volume frame " << i;
        lastCount = count;
        (void)bright;
    }
    EXPECT_GT(litPixels(27).second, litPixels(3).second);
}

TEST(DefaultSkinDigits, AreDistinctLedCellsWithAMinusOnTheMiddleRow)
{
    // Eleven cells of 9 by 13 pixels give 55 pairs, and no two may look the same.
    for (const char* name : {"numbers.bmp", "nums_ex.bmp"}) {
        const QImage& n = sheet(name);
        for (int a = 0; a < 11; ++a)
            for (int b = a + 1; b < 11; ++b)
                EXPECT_FALSE(samePixels(n, {9 * a, 0, 9, 13}, {9 * b, 0, 9, 13})) << name << " " << a << "/" << b;
    }
    // Cell 2 starts at x 18, so x 20 to 24 are its columns 2 to 6, while x 9 to 13 are the first
    // five columns of cell 1. The margin of 100000 is on brightness()'s scale of 0 to 255000.
    const QImage& n = sheet("numbers.bmp");
    // The lit middle row of the 2 stands in for the minus, the dark middle row
    // of the 1 blanks it: the first must be clearly brighter.
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(brightness(n.pixel(20 + i, 6)), brightness(n.pixel(9 + i, 6)) + 100000) << i;
    // Lit segments read well against the cell's background.
    EXPECT_GT(distance(n.pixel(2 + 9 * 8, 0), n.pixel(0, 0)), 100 * 100);
    // The loop above ends with the cell at x 90, so the twelfth cell, at x 99, is compared with it
    // here.
    const QImage& ex = sheet("nums_ex.bmp");
    EXPECT_FALSE(samePixels(ex, {99, 0, 9, 13}, {90, 0, 9, 13}));
}

TEST(DefaultSkinSheets, ThePlaylistTimerHasItsColonBetweenMinutesAndSeconds)
{
    // The playlist's small timer draws TEXT digits at x 8, 13, 21 and 26 of
    // its 30x6 frame, 65 px into the bottom bar's right part (x 126, y 72
    // of PLEDIT) and 23 px down; the colon is the art's, in the gap.
    const QImage& pledit = sheet("pledit.bmp");
    const QImage& text = sheet("text.bmp");
    // The frame's corner on the sheet works out as (191, 95).
    const QPoint timer(126 + 65, 72 + 23);
    // TEXT's colon: cell 12 of the second row, its one lit column centred.
    const QPoint colon(5 * 12 + 2, 6);
    int lit = 0;
    for (int y = 0; y < 6; ++y) {
        // The first pixel of TEXT's second row stands for its background; whatever differs from it
        // counts as lit.
        const bool on = text.pixel(colon.x(), colon.y() + y) != text.pixel(0, 6);
        lit += on ? 1 : 0;
        // The digit at x 13 is 5 pixels wide and the next starts at 21, which leaves columns 18 to
        // 20 as the gap and 19 as its centre. Both sheets must have the same colour there, lit or
        // not.
        EXPECT_EQ(pledit.pixel(timer.x() + 19, timer.y() + y), text.pixel(colon.x(), colon.y() + y)) << y;
        // Nothing else is lit in the gap.
        for (int x : {18, 20})
            EXPECT_EQ(pledit.pixel(timer.x() + x, timer.y() + y), pledit.pixel(timer.x() + 1, timer.y() + 1))
                << x << "," << y;
    }
    // Exactly two dots. Without this count, a colon missing from both sheets would still match row
    // by row.
    EXPECT_EQ(lit, 2);
}

TEST(DefaultSkinText, GlyphCellsAreLegibleAndTheColoursReadable)
{
    const QImage& t = sheet("text.bmp");
    // Taken from cell 30 of the first row, beyond the 28 glyph cells collected below. The
    // blank-cell check confirms that the whole cell has this colour.
    const QRgb background = t.pixel(150, 4);
    // Collects 28, 31 and 5 cells from the three rows, 64 in all, and then compares every pair. A
    // second cell that is entirely blank would fail as a duplicate.
    std::vector<QRect> cells;
    for (int c = 0; c < 28; ++c)
        cells.emplace_back(5 * c, 0, 5, 6);
    for (int c = 0; c < 31; ++c)
        cells.emplace_back(5 * c, 6, 5, 6);
    for (int c = 0; c < 5; ++c)
        cells.emplace_back(5 * c, 12, 5, 6);
    for (std::size_t a = 0; a < cells.size(); ++a) {
        for (std::size_t b = a + 1; b < cells.size(); ++b)
            EXPECT_FALSE(samePixels(t, cells[a], cells[b])) << "cells " << a << " and " << b << " look alike";
    }
    // The blank cells are plain background.
    EXPECT_EQ(colours(t, {150, 0, 5, 6}), QSet<QRgb>{background});
    // The right three columns of cell 28, which starts at x 140.
    EXPECT_EQ(colours(t, {142, 0, 3, 6}), QSet<QRgb>{background});
    // The text colour found in the first four letters stands out from it.
    int best = 0;
    // Four cells of 5 pixels. The pixel farthest from the background decides, so softer edge
    // pixels don't lower the result.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
            best = std::max(best, distance(t.pixel(x, y), background));
    EXPECT_GT(best, 150 * 150);
}

// The GEN glyph scan: glyphs are runs of non-separator pixels on the scan
// row, the separator colour being the row's first pixel.
std::vector<QRect> scanGlyphs(const QImage& gen, int scanRow, int glyphRow, int count)
{
    // May hold fewer than count glyphs if the row runs out first, so callers check the size before
    // they rely on it. Each rectangle is 7 rows high and starts at glyphRow, which can lie above
    // the scan row.
    std::vector<QRect> out;
    const QRgb sep = gen.pixel(0, scanRow);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        while (x < gen.width() && gen.pixel(x, scanRow) == sep)
            ++x;
        const int start = x;
        int w = 0;
        while (start + w < gen.width() && gen.pixel(start + w, scanRow) != sep)
            ++w;
        // A run needs a separator after it: one that touches the right edge is dropped, and the
        // scan ends. This also catches a row with no glyph left, where start is already the width
        // and w is 0.
        if (start + w >= gen.width())
            break;
        out.emplace_back(start, glyphRow, w, 7);
        // Continues after the separator that ended the run. With separators at x 0 and 6, the run
        // 1 to 5 gives a glyph at x 1 of width 5, and the scan goes on at x 7.
        x = start + w + 1;
    }
    return out;
}

TEST(DefaultSkinGen, LetterAndDigitGlyphsScanAsTheFrameReaderScansThem)
{
    const QImage& gen = sheet("gen.bmp");
    // Scans the third row of the letters, which start at y 88; the digits below do the same with
    // 74 and 72.
    const std::vector<QRect> letters = scanGlyphs(gen, 90, 88, 26);
    ASSERT_EQ(letters.size(), 26u);
    const std::vector<QRect> digits = scanGlyphs(gen, 74, 72, 12);
    ASSERT_EQ(digits.size(), 12u);
    for (const QRect& d : digits)
        EXPECT_LE(d.x() + d.width(), 118);
    for (const auto* set : {&letters, &digits}) {
        for (std::size_t i = 0; i < set->size(); ++i) {
            const QRect active = (*set)[i];
            // The inactive set is the same row of glyphs 8 pixels lower, so its letters start at y
            // 96 and its digits at y 80.
            const QRect inactive = active.translated(0, 8);
            EXPECT_GE(colours(gen, active).size(), 2) << "glyph " << i;
            EXPECT_FALSE(samePixels(gen, active, inactive)) << "glyph " << i;
            // Glyphs of different widths already count as different, since their copies have
            // different sizes.
            for (std::size_t j = i + 1; j < set->size(); ++j)
                EXPECT_FALSE(samePixels(gen, active, (*set)[j])) << "glyphs " << i << "/" << j;
        }
    }
}

TEST(DefaultSkinGenex, LibraryColoursAreReadableAgainstTheirBackgrounds)
{
    const QImage& g = sheet("genex.bmp");
    // Each colour is a single pixel in the sheet's top row, so moving the art by one pixel would
    // change what these names read.
    const QRgb background = g.pixel(48, 0), text = g.pixel(50, 0), selected = g.pixel(60, 0);
    const QRgb headerBackground = g.pixel(62, 0), headerText = g.pixel(64, 0);
    EXPECT_GT(distance(text, background), 120 * 120);
    // A lower limit than for the plain background: 6400 instead of 14400 in squared distance.
    EXPECT_GT(distance(text, selected), 80 * 80);
    EXPECT_NE(selected, background);
    EXPECT_GT(distance(headerText, headerBackground), 120 * 120);
    EXPECT_NE(g.pixel(58, 0), g.pixel(52, 0)); // the divider shows on the window
}

// Lines as the skin's text-file readers split them: at every newline
// character, empty pieces dropped.
QStringList lines(const QByteArray& bytes)
{
    // A CR LF pair splits twice and leaves an empty piece between, so dropping empty pieces keeps
    // "a\r\nb" at two lines. Blank lines vanish the same way and don't count.
    return QString::fromLatin1(bytes).split(QRegularExpression("[\\n\\r]"), Qt::SkipEmptyParts);
}

TEST(DefaultSkinText, PleditHasEveryKeyWithUsableValues)
{
    std::map<QString, QString> keys;
    for (const QString& line : lines(readResource("pledit.txt"))) {
        const QStringList parts = line.split('=');
        // Only lines with exactly one equals sign count, which skips section headings. The first
        // of two equal keys wins. Keys are case-sensitive and nothing is trimmed, so a space
        // around the sign would make the key or its value fail below.
        if (parts.size() == 2 && !keys.count(parts[0]))
            keys[parts[0]] = parts[1];
    }
    const QRegularExpression hex("^#[0-9A-Fa-f]{6}$");
    for (const char* key : {"Normal", "Current", "NormalBG", "SelectedBG"}) {
        // Checked before keys[key] is used, because operator[] would add a missing key with an
        // empty value.
        ASSERT_TRUE(keys.count(key)) << key;
        EXPECT_TRUE(hex.match(keys[key]).hasMatch()) << key << "=" << keys[key].toStdString();
    }
    EXPECT_EQ(keys["Font"], "Arial");
    EXPECT_EQ(keys["UseGenNums"], "1"); // the GEN sheet carries digit glyphs
    // The four keys used here have passed the pattern above, so QColor can parse each of them.
    auto rgb = [&](const char* key) { return QColor(keys[key]).rgb(); };
    EXPECT_GT(distance(rgb("Normal"), rgb("NormalBG")), 120 * 120);
    EXPECT_GT(distance(rgb("Current"), rgb("NormalBG")), 120 * 120);
    EXPECT_GT(distance(rgb("Normal"), rgb("SelectedBG")), 80 * 80);
    EXPECT_NE(rgb("Current"), rgb("Normal"));
}

TEST(DefaultSkinText, ViscolorHas24ColoursInRange)
{
    const QStringList l = lines(readResource("viscolor.txt"));
    // Stops here on any other count, since the checks below index the list by fixed positions.
    ASSERT_EQ(l.size(), 24);
    // Not anchored, so text after the third number, such as a comma or a comment, is accepted.
    const QRegularExpression triple("(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)");
    // Kept in line order, which gives each index its meaning: 0 is the background, 1 the grid
    // dots, and 2 to 17 the spectrum from top to bottom. The loop below compares neighbours only,
    // 15 pairs.
    std::vector<QRgb> colours;
    for (const QString& line : l) {
        const QRegularExpressionMatch m = triple.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        for (int g = 1; g <= 3; ++g)
            EXPECT_LE(m.captured(g).toInt(), 255) << line.toStdString();
        colours.push_back(qRgb(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
    }
    // Spectrum: 16 distinct colours, brightest at the top.
    for (int i = 2; i < 17; ++i)
        EXPECT_NE(colours[i], colours[i + 1]) << i;
    EXPECT_GT(brightness(colours[2]), brightness(colours[17]));
    EXPECT_GT(distance(colours[2], colours[0]), 150 * 150);
    EXPECT_NE(colours[1], colours[0]); // grid dots show on the background
}

// The fields of a cursor file that the test checks: the file header, its first directory entry,
// and the bit depth from the image header that the entry's offset points to.
struct CurHeader {
    int reserved, type, count, width, height, hotX, hotY;
    quint32 bytes, offset;
    int bitCount;
};

// Reads the fields by byte position instead of casting to a packed struct, so alignment and the
// host's byte order don't matter.
CurHeader parseCur(const QByteArray& b)
{
    // Little-endian: the bytes 0x20 0x00 give 32. The casts to quint8 matter where char is signed,
    // as a byte of 0x80 or more would otherwise turn negative and spoil the upper bits.
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8);
    };
    auto u32 = [&](int at) { return static_cast<quint32>(u16(at)) | static_cast<quint32>(u16(at + 2)) << 16; };
    CurHeader h{};
    // 22 bytes are the 6-byte file header and one 16-byte directory entry; 40 are the bitmap
    // header after them. A shorter file gives all zeros, which the type and size checks then
    // reject.
    if (b.size() < 22 + 40)
        return h;
    h.reserved = u16(0);
    h.type = u16(2);
    h.count = u16(4);
    h.width = static_cast<quint8>(b[6]);
    h.height = static_cast<quint8>(b[7]);
    h.hotX = u16(10);
    h.hotY = u16(12);
    h.bytes = u32(14);
    h.offset = u32(18);
    // The bit depth lies 14 bytes into the bitmap header, so at byte 36 when the image follows
    // directly after the single entry.
    h.bitCount = u16(static_cast<int>(h.offset) + 14);
    return h;
}

TEST(DefaultSkinCursors, AreCursorFilesWithTheirHotSpots)
{
    for (const auto& [asset, hot] : kAssetHotSpot) {
        const QByteArray bytes = readResource(asset + ".cur");
        const CurHeader h = parseCur(bytes);
        const std::string what = asset.toStdString();
        EXPECT_EQ(h.reserved, 0) << what;
        // Type 2 is a cursor, whose entry holds a hot spot; in an icon, type 1, the same two
        // fields have another meaning.
        EXPECT_EQ(h.type, 2) << what;
        EXPECT_EQ(h.count, 1) << what;
        EXPECT_EQ(h.width, 32) << what;
        EXPECT_EQ(h.height, 32) << what;
        EXPECT_EQ(h.bitCount, 32) << what;
        EXPECT_EQ(QPoint(h.hotX, h.hotY), hot) << what;
        // The image data must end exactly where the file does, so neither a cut-off file nor
        // trailing bytes pass. The sum is made in 64 bits and can't wrap.
        EXPECT_EQ(static_cast<qint64>(h.offset) + h.bytes, bytes.size()) << what;
        // The hot spot lies on the drawn shape (its outline counts).
        QImage image;
        // Either format name will do, as Qt's icon plugin reads both kinds. It must load before
        // the pixel at the hot spot is read.
        ASSERT_TRUE(image.loadFromData(bytes, "CUR") || image.loadFromData(bytes, "ICO")) << what;
        EXPECT_EQ(image.size(), QSize(32, 32)) << what;
        EXPECT_NE(qAlpha(image.convertToFormat(QImage::Format_ARGB32).pixel(hot)), 0) << what;
    }
    // Region cursors are byte-for-byte copies of their assets, so the header and hot spot checks
    // above hold for them too.
    for (const auto& [region, asset] : kRegionAsset)
        EXPECT_EQ(readResource(region + ".cur"), readResource(asset + ".cur")) << region.toStdString();
}

TEST(DefaultSkinArchive, HoldsTheSkinFilesAtItsRoot)
{
    int error = 0;
    zip_t* archive = zip_open(KAVIO_DEFAULT_SKIN_ARCHIVE, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << "can't open " << KAVIO_DEFAULT_SKIN_ARCHIVE;
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
        names << name;
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        // Sized from the entry's uncompressed length, so a single read must fill it completely; a
        // short read or an error (-1) fails the comparison below.
        QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        // The archive and the built-in resources must carry identical bytes under the same name.
        // An entry with contents but no matching resource is compared with an empty array and
        // fails.
        EXPECT_EQ(bytes, readResource(name)) << name.toStdString();
    }
    zip_close(archive);
    // The order of entries in the archive doesn't matter, so both lists are sorted before they are
    // compared.
    names.sort();
    // The sheets, both text files and the region cursors, 41 names. The cursor assets must be
    // absent, and so must directory entries or names with a folder in front.
    QStringList expected = kSheets;
    expected << "pledit.txt"
             << "viscolor.txt";
    for (const auto& [region, asset] : kRegionAsset)
        expected << region + ".cur";
    expected.sort();
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace kavio
