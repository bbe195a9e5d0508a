// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/EmbedWindowMapper.h"

#include <QPainter>

namespace kavio::test {
namespace {

// Cuts GEN sheets into frame pieces and glyphs, then composes titles from those glyphs and traces
// the result back to the sheet. The sheets are coded: a pixel's colour tells which sheet and
// position it came from, so a wrong cut shows up as a wrong coordinate. White pixels on one row of
// the letters and one of the digits mark where glyphs end. Tests load a mapper first, then set
// title and maxWidth, and only then call makeTitleImages().
constexpr QRgb kSeparator = 0xFFFFFFFF;

// A coded GEN sheet whose scan rows have separators at the given columns.
QImage genSheet(const std::vector<int>& letterSeparators, const std::vector<int>& digitSeparators, int width = 178)
{
    // 103 rows is just enough: the inactive letters start at row 96 and are 7 high, so they end on
    // row 102.
    QImage image = skins::codedSheet(skins::sheetRecipe(QStringLiteral("GEN")).number, width, 103);
    for (int x : letterSeparators)
        image.setPixel(x, 90, kSeparator);
    for (int x : digitSeparators)
        image.setPixel(x, 74, kSeparator);
    return image;
}

// The end is exclusive: every(6, 0, 178) ends at 174. 26 letters need 27 separators, here 0 to
// 156, so the rest are surplus.
std::vector<int> every(int step, int from, int to)
{
    std::vector<int> xs;
    for (int x = from; x < to; x += step)
        xs.push_back(x);
    return xs;
}

class EmbedWindowMapperTest : public SkinTest {
protected:
    // Both files must be on disk before loadSkin() runs. A second call in the same test overwrites
    // them, which lets one test go through several skins.
    EmbedWindowMapper load(const QImage& sheet, bool genNums)
    {
        skins::writeBmp(skinDir / "gen.bmp", sheet);
        skins::writeFile(skinDir / "pledit.txt",
                         genNums ? "[Text]\r\nUseGenNums=1\r\n" : "[Text]\r\nNormal=#00FF00\r\n");
        EmbedWindowMapper mapper;
        mapper.loadSkin(skin());
        return mapper;
    }
    int gen() const { return skins::sheetRecipe(QStringLiteral("GEN")).number; }
};

TEST_F(EmbedWindowMapperTest, CutsEveryPieceAtItsRectangle)
{
    const EmbedWindowMapper m = load(genSheet(every(6, 0, 178), {}), false);
    const struct {
        const Sprite* sprite;
        QRect rect;
    } cases[] = {{&m.leftTitleBarImage, {0, 0, 25, 20}},          {&m.leftMiddleTitleBarImage, {26, 0, 25, 20}},
                 {&m.textBgTitleBarImage, {52, 0, 25, 20}},       {&m.rightLeftTitleBarImage, {78, 0, 25, 20}},
                 {&m.rightMiddleTitleBarImage, {104, 0, 25, 20}}, {&m.rightTitleBarImage, {130, 0, 25, 20}},
                 {&m.leftInactiveTitleBarImage, {0, 21, 25, 20}}, {&m.rightInactiveTitleBarImage, {130, 21, 25, 20}},
                 {&m.bottomLeftImage, {0, 42, 125, 14}},          {&m.bottomRightImage, {0, 57, 125, 14}},
                 {&m.bottomMiddleImage, {127, 72, 25, 14}},       {&m.leftMiddleBigImage, {127, 42, 11, 29}},
                 {&m.rightMiddleBigImage, {139, 42, 8, 29}},      {&m.leftMiddleSmallImage, {158, 42, 11, 24}},
                 {&m.rightMiddleSmallImage, {170, 42, 8, 24}},    {&m.notResizableWindowRightBox, {118, 72, 7, 7}},
                 {&m.closeButtonPressed, {148, 42, 9, 9}}};
    for (const auto& c : cases) {
        ASSERT_FALSE(c.sprite->isNull());
        EXPECT_EQ(c.sprite->src, c.rect);
        // A matching rectangle alone could still point into another sheet, so the pixel at its
        // corner must also decode to GEN.
        EXPECT_EQ(skins::decodeColor(c.sprite->sheet->pixel(c.rect.topLeft()))->sheet, gen());
    }
    ASSERT_EQ(m.charsActive.size(), 26u);
    ASSERT_EQ(m.charsInactive.size(), 26u);
    // Separators sit at 6 * i, so glyph i covers the five columns after one. The last, i = 25,
    // starts at 151 and ends at 155, just before the separator at 156.
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(m.charsActive[static_cast<size_t>(i)].src, QRect(1 + 6 * i, 88, 5, 7));
        EXPECT_EQ(m.charsInactive[static_cast<size_t>(i)].src, QRect(1 + 6 * i, 96, 5, 7));
    }
    EXPECT_TRUE(m.numsActive.empty()); // UseGenNums is not set
}

TEST_F(EmbedWindowMapperTest, GlyphScanEdgeCases)
{
    // Two separator columns in a row are one gap; widths vary.
    std::vector<int> seps{0, 1, 4, 5, 6, 10};
    // With these added, 29 glyphs lie between separators, so the scan also has to stop at 26. The
    // irregular start gives widths 2 (columns 2-3), 3 (7-9) and 5 (11-15).
    for (int x = 16; x < 178; x += 6)
        seps.push_back(x);
    EmbedWindowMapper m = load(genSheet(seps, every(4, 0, 118)), true);
    ASSERT_EQ(m.charsActive.size(), 26u);
    EXPECT_EQ(m.charsActive[0].src, QRect(2, 88, 2, 7));
    EXPECT_EQ(m.charsActive[1].src, QRect(7, 88, 3, 7));
    EXPECT_EQ(m.charsActive[2].src, QRect(11, 88, 5, 7));
    ASSERT_EQ(m.numsActive.size(), 12u);
    // Digits are 3 wide with a step of 4, so the twelfth starts at 1 + 4 * 11 = 45.
    EXPECT_EQ(m.numsActive[11].src, QRect(45, 72, 3, 7));
    EXPECT_EQ(m.numsInactive[11].src, QRect(45, 80, 3, 7));

    // A letter row that runs off the sheet: fewer than 26 glyphs, no title at all.
    m = load(genSheet(every(6, 0, 120), {}), false);
    // The separators end at 114 and enclose 19 glyphs. A, B and C are among them, yet the title
    // stays null: an incomplete alphabet disables titles altogether.
    EXPECT_LT(m.charsActive.size(), 26u);
    EXPECT_EQ(m.charsActive.size(), m.charsInactive.size());
    m.title = QStringLiteral("ABC");
    m.makeTitleImages();
    EXPECT_TRUE(m.activeTitle.isNull());
    EXPECT_TRUE(m.inactiveTitle.isNull());
}

TEST_F(EmbedWindowMapperTest, WritesTitles)
{
    EmbedWindowMapper m = load(genSheet(every(6, 0, 178), every(6, 0, 118)), true);
    // Leaves its title drawn in m, so the pixel checks further down read the images of the latest
    // call.
    const auto widthOf = [&m](const std::optional<QString>& title, double maxWidth = 40) {
        m.title = title;
        m.maxWidth = maxWidth;
        m.makeTitleImages();
        EXPECT_EQ(m.activeTitle.width(), m.inactiveTitle.width());
        return m.activeTitle.width();
    };
    // Glyphs and blanks are both 5 wide here. A character is kept only if it ends before maxWidth:
    // with 12, two dots end at 10 and a third would end at 15.
    const struct {
        std::optional<QString> title;
        double maxWidth;
        int width;
    } cases[] = {{std::nullopt, 40, 0},
                 {QStringLiteral("ABCDEFGHI"), 40, 35}, // the 8th would end at 40: cut off
                 {QStringLiteral("AB CD"), 100, 25},
                 {QStringLiteral("   "), 100, 15},
                 {QStringLiteral("...."), 12, 10},
                 {QStringLiteral("é漢!"), 100, 15},
                 {QStringLiteral("12:3-"), 100, 25},
                 // A character is what a reader sees as one: a letter with
                 // a combining accent, a digit with one, or an emoji with its
                 // modifier has no glyph and advances once.
                 {QStringLiteral("Ae\u0301"), 100, 10},
                 {QStringLiteral("1\u20E3A"), 100, 10},
                 {QString::fromUcs4(U"\U0001F44D\U0001F3FDA"), 100, 10},
                 {QString::fromUcs4(U"\U0001F468\u200D\U0001F469"), 100, 5},
                 {QStringLiteral("A"), 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(widthOf(c.title, c.maxWidth), c.width) << (c.title ? c.title->toStdString() : "none");

    widthOf(QStringLiteral("Ab"), 100);
    // A copy, because the next call replaces m.activeTitle.
    const QImage lower = m.activeTitle;
    widthOf(QStringLiteral("AB"), 100);
    EXPECT_EQ(lower, m.activeTitle);
    // Each column shows its glyph's pixels: active from row 88, inactive from row 96.
    EXPECT_EQ(*skins::decodeColor(m.activeTitle.pixel(6, 3)), (skins::CodedPixel{gen(), 8, 91}));
    // Title column 6 is the second column of B. B starts at sheet column 7, which gives 8, and row
    // 3 gives 96 + 3 = 99.
    EXPECT_EQ(*skins::decodeColor(m.inactiveTitle.pixel(6, 3)), (skins::CodedPixel{gen(), 8, 99}));

    widthOf(QStringLiteral("1 :"), 100);
    // '1' uses digit glyph 1, at 1 + 6 * 1 = 7, and ':' uses glyph 11, at 1 + 6 * 11 = 67.
    EXPECT_EQ(*skins::decodeColor(m.activeTitle.pixel(0, 0)), (skins::CodedPixel{gen(), 7, 72}));
    EXPECT_EQ(*skins::decodeColor(m.activeTitle.pixel(10, 0)), (skins::CodedPixel{gen(), 67, 72}));
    EXPECT_EQ(qAlpha(m.activeTitle.pixel(7, 3)), 0); // the blank

    // Without UseGenNums the digits are blanks.
    m = load(genSheet(every(6, 0, 178), every(6, 0, 118)), false);
    m.title = QStringLiteral("12");
    m.maxWidth = 100;
    m.makeTitleImages();
    // The sheet still has its digit separators, so only the setting differs. Each blank still
    // advances by 5.
    ASSERT_EQ(m.activeTitle.width(), 10);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(qAlpha(m.activeTitle.pixel(x, 2)), 0);
}

} // namespace
} // namespace kavio::test
