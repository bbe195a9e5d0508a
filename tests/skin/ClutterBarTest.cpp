// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTestSupport.h"

#include "skin/ClutterBar.h"

#include <QtTest/QTest>

#include <optional>

namespace kavio::test {
namespace {

// Drives one bar with synthetic mouse events and renders it alone to compare pixels with coded
// skin sheets. SetUp places an 8 by 43 bar in the shown host and hooks two handlers that append to
// `over` and `selected`, so a test reads back the exact order of reports. Entering an item is
// expected in `over`, while releasing or leaving the bar is expected in `selected`, with an empty
// optional for none. Both lists grow until cleared, so tests with several rounds empty them
// between rounds.
class ClutterBarTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        bar = new ClutterBar(&host);
        bar->setFrame(10, 22, 8, 43);
        bar->show();
        bar->overItemHandler = [this](int item) { over.push_back(item); };
        bar->selectItemHandler = [this](std::optional<int> item) { selected.push_back(item); };
    }
    // Takes y in unscaled bar units and keeps x at 4, the middle of the 8 unit width. At scale 2,
    // y 5 becomes the widget point (8, 10).
    QPoint at(double y) const { return QPointF(4 * bar->scale(), y * bar->scale()).toPoint(); }
    ClutterBar* bar = nullptr;
    std::vector<int> over;
    std::vector<std::optional<int>> selected;
};

TEST_F(ClutterBarTest, ItemBandsIncludeTheirEndsAndNothingBetween)
{
    // The bands are 2-9, 10-17, 18-24, 25-32 and 33-39, both ends included. Fractions expose the
    // gaps: 9.5 is past item 0 and before item 1, so it gives none.
    const struct {
        double y;
        std::optional<int> item;
    } cases[] = {{0, std::nullopt},
                 {1.9, std::nullopt},
                 {2, 0},
                 {9, 0},
                 {9.5, std::nullopt},
                 {10, 1},
                 {17, 1},
                 {18, 2},
                 {24, 2},
                 {24.5, std::nullopt},
                 {25, 3},
                 {32, 3},
                 {33, 4},
                 {39, 4},
                 {39.5, std::nullopt},
                 {41, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ClutterBar::itemAt(c.y), c.item) << c.y;
}

TEST_F(ClutterBarTest, DrawsTheRestingOrPressedStripWithTheModeMarks)
{
    // The sheet has to be in the folder before `skin()` is loaded below. The returned number tells
    // `showsSprite` which sheet the pixels must come from.
    const int sheet = writeSheet("TITLEBAR");
    // Without a loaded skin the bar has no sprites and leaves its whole area undrawn.
    EXPECT_TRUE(showsNothing(renderAlone(*bar), {0, 0, 8, 43}, 1));
    bar->loadSkin(skin());
    for (int scale : {1, 2}) {
        bar->setScale(scale);
        // The previous scale's pass leaves both flags true, so they are cleared to get the plain
        // resting strip again.
        bar->alwaysOnTopEnabled = false;
        bar->doubleSizedEnabled = false;
        EXPECT_TRUE(showsSprite(renderAlone(*bar), {0, 0, 8, 43}, sheet, {304, 0}, scale));
        bar->alwaysOnTopEnabled = true;
        bar->doubleSizedEnabled = true;
        QImage image = renderAlone(*bar);
        // The marks are cut from the pressed strips, which lie 8 apart from x 304 at y 44. Item
        // 1's strip starts at 312, so bar position (1, 11) maps to (313, 55). Item 3's starts at
        // 328, which gives (329, 71) for (1, 27).
        EXPECT_TRUE(showsSprite(image, {1, 11, 7, 8}, sheet, {313, 55}, scale));
        EXPECT_TRUE(showsSprite(image, {1, 27, 7, 6}, sheet, {329, 71}, scale));
        EXPECT_TRUE(showsSprite(image, {0, 0, 8, 11}, sheet, {304, 0}, scale));
        // While item 2 is pressed both marks still show over the pressed strip.
        bar->currentSelectedItem = 2;
        image = renderAlone(*bar);
        EXPECT_TRUE(showsSprite(image, {0, 0, 8, 11}, sheet, {320, 44}, scale));
        EXPECT_TRUE(showsSprite(image, {1, 11, 7, 8}, sheet, {313, 55}, scale));
        EXPECT_TRUE(showsSprite(image, {1, 27, 7, 6}, sheet, {329, 71}, scale));
        bar->currentSelectedItem.reset();
        // Both mode flags are still true here, yet the full strip must match: a disabled bar shows
        // no marks.
        bar->barEnabled = false;
        EXPECT_TRUE(showsSprite(renderAlone(*bar), {0, 0, 8, 43}, sheet, {312, 0}, scale));
        bar->barEnabled = true;
    }
}

TEST_F(ClutterBarTest, PressAndReleaseOnAnItemReportsIt)
{
    const int sheet = writeSheet("TITLEBAR");
    bar->loadSkin(skin());
    for (int scale : {1, 2}) {
        bar->setScale(scale);
        over.clear();
        selected.clear();
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at(5));
        EXPECT_EQ(over, std::vector<int>{0});
        EXPECT_TRUE(showsSprite(renderAlone(*bar), {0, 0, 8, 43}, sheet, {304, 44}, scale));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at(5));
        // The item is reported once, on release, and the pressed state is gone afterwards, so the
        // next rendering is the resting strip.
        EXPECT_EQ(selected, (std::vector<std::optional<int>>{0}));
        EXPECT_FALSE(bar->currentSelectedItem);
        EXPECT_TRUE(showsSprite(renderAlone(*bar), {0, 0, 8, 43}, sheet, {304, 0}, scale));
    }
}

TEST_F(ClutterBarTest, DraggingMovesBetweenItemsAndOutOfTheBar)
{
    bar->loadSkin(skin());
    // 12 -> 30 in one move, release there.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at(12));
    QTest::mouseMove(bar, at(30));
    QTest::mouseMove(bar, at(31)); // same item: no repeat
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at(31));
    EXPECT_EQ(over, (std::vector<int>{1, 3}));
    EXPECT_EQ(selected, (std::vector<std::optional<int>>{3}));

    // 12 -> 41 (inside, below the last item): the last item is kept.
    over.clear();
    selected.clear();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at(12));
    QTest::mouseMove(bar, at(41));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at(41));
    EXPECT_EQ(over, std::vector<int>{1});
    EXPECT_EQ(selected, (std::vector<std::optional<int>>{1}));

    // 12 -> out of the bar: none on leaving and on release.
    over.clear();
    selected.clear();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at(12));
    QTest::mouseMove(bar, at(60));
    // At y 60 the pointer is below the 43 high bar, which clears the item at once. The further
    // move to 70 adds no report, so the list ends with two empty entries.
    EXPECT_FALSE(bar->currentSelectedItem);
    QTest::mouseMove(bar, at(70));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at(70));
    EXPECT_EQ(over, std::vector<int>{1});
    EXPECT_EQ(selected, (std::vector<std::optional<int>>{std::nullopt, std::nullopt}));
}

TEST_F(ClutterBarTest, APressOffTheItemsChangesNothingButTheReleaseReportsNone)
{
    bar->loadSkin(skin());
    // One position lies above the first band and one below the last, both inside the bar. With no
    // item pressed beforehand there is none to keep, unlike a drag that ends at 41.
    for (double y : {0.0, 41.0}) {
        over.clear();
        selected.clear();
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at(y));
        EXPECT_FALSE(bar->currentSelectedItem) << y;
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at(y));
        EXPECT_TRUE(over.empty()) << y;
        EXPECT_EQ(selected, (std::vector<std::optional<int>>{std::nullopt})) << y;
    }
}

} // namespace
} // namespace kavio::test
