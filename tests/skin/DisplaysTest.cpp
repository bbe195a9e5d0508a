// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/BigTimerDisplay.h"
#include "skin/BitrateDisplay.h"
#include "skin/MixrateDisplay.h"
#include "platform/NotificationHub.h"
#include "skin/SmallTimerDisplay.h"

#include <QtTest/QTest>

#include <cmath>

namespace kavio::test {

namespace {

// Renders the rate and timer displays alone and compares each glyph place with the sprite expected
// there. Expected layouts are lists of cells built by small helpers from a digit or time, so one
// table can be checked at both scales. Timers work in two stages: `updateTime` turns the durations
// into minutes and seconds, and drawing uses that result. A shared host holds the choice between
// time played and time left, and the notification hub makes existing timers recompute when it
// changes.
constexpr int kText = 5; // sheet number of TEXT in the fixture skin
constexpr int kNumbers = 6; // NUMBERS

// What one place of a display shows: the sprite at `src` of `sheet`, `size` big.
struct Cell {
    int x;
    int y;
    QPoint src;
    QSize size;
};
// Digits stand 5 apart in the row at y 6 of the sheet, so 7 is found at (35, 6).
Cell digit(int d, int x) { return {x, 0, QPoint(5 * d, 6), QSize(5, 6)}; }
// Three pixels wide against five for a digit, so a blank place leaves its last two columns
// undrawn.
Cell blank(int x) { return {x, 0, QPoint(142, 0), QSize(3, 6)}; }

::testing::AssertionResult showsCells(const QImage& render, int sheet, const std::vector<Cell>& cells, int scale)
{
    // Stops at the first cell that differs and adds its x, which identifies the place within the
    // display.
    for (const Cell& c : cells) {
        auto r = showsSprite(render, QRect(QPoint(c.x, c.y), c.size), sheet, c.src, scale);
        if (!r)
            return r << " (cell at x " << c.x << ")";
    }
    return ::testing::AssertionSuccess();
}

class FakeHost : public TimerModeHost {
public:
    // The mode is a plain public flag. Tests can switch it silently, while a click has to go
    // through `setTimeLeftMode` and the announcement that follows.
    bool timeLeftMode() const override { return on; }
    void setTimeLeftMode(bool value) override { on = value; }
    bool on = false;
};

} // namespace

class DisplaysTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        // Each test starts from a full set of sheets, and some then damage or remove one to see
        // what takes its place.
        skins::writeCompleteSkin(skinDir);
    }
};

TEST_F(DisplaysTest, BitrateLayoutsAtBothScales)
{
    // Up to 999 the value is shown in full, with blanks for leading zeros. From 1000 the last two
    // digits are dropped and the glyph at (35, 0) follows: 1411 shows 1 and 4. From 10000 the
    // value is cut to tens of thousands with the glyph at (10, 0), so 123456 shows 1 and 2.
    const std::pair<int, std::vector<Cell>> cases[] = {
        {0, {blank(0), blank(5), digit(0, 10)}},
        {9, {blank(0), blank(5), digit(9, 10)}},
        {10, {blank(0), digit(1, 5), digit(0, 10)}},
        {99, {blank(0), digit(9, 5), digit(9, 10)}},
        {100, {digit(1, 0), digit(0, 5), digit(0, 10)}},
        {999, {digit(9, 0), digit(9, 5), digit(9, 10)}},
        {1000, {digit(1, 0), digit(0, 5), {10, 0, QPoint(35, 0), QSize(5, 6)}}},
        {1411, {digit(1, 0), digit(4, 5), {10, 0, QPoint(35, 0), QSize(5, 6)}}},
        {9999, {digit(9, 0), digit(9, 5), {10, 0, QPoint(35, 0), QSize(5, 6)}}},
        {10000, {blank(0), digit(1, 5), {10, 0, QPoint(10, 0), QSize(5, 6)}}},
        {99999, {blank(0), digit(9, 5), {10, 0, QPoint(10, 0), QSize(5, 6)}}},
        {123456, {digit(1, 0), digit(2, 5), {10, 0, QPoint(10, 0), QSize(5, 6)}}},
    };
    BitrateDisplay display;
    display.setFrame(0, 0, 15, 6);
    display.loadSkin(skin());
    for (int scale : {1, 2}) {
        display.setScale(scale);
        for (const auto& [value, cells] : cases) {
            display.value = value;
            const QImage image = renderAlone(display);
            EXPECT_TRUE(showsCells(image, kText, cells, scale)) << value << " at scale " << scale;
            // Where the first place is blank, columns 3 and 4 must stay untouched, as the blank
            // sprite does not reach them.
            if (cells[0].src == QPoint(142, 0)) {
                EXPECT_TRUE(showsNothing(image, QRect(3, 0, 2, 6), scale)) << value;
            }
        }
    }
}

TEST_F(DisplaysTest, MixrateShowsTheTwoLowestKilohertzDigits)
{
    // The value is divided by 1000 without rounding and two digits are kept: 22050 shows 22 and
    // 192000 shows 92. A zero in the tens place becomes a blank.
    const std::pair<int, std::vector<Cell>> cases[] = {
        {44100, {digit(4, 0), digit(4, 5)}}, {48000, {digit(4, 0), digit(8, 5)}},  {8000, {blank(0), digit(8, 5)}},
        {0, {blank(0), digit(0, 5)}},        {192000, {digit(9, 0), digit(2, 5)}}, {22050, {digit(2, 0), digit(2, 5)}},
    };
    MixrateDisplay display;
    display.setFrame(0, 0, 10, 6);
    display.loadSkin(skin());
    for (const auto& [value, cells] : cases) {
        display.value = value;
        EXPECT_TRUE(showsCells(renderAlone(display), kText, cells, 1)) << value;
    }
}

TEST_F(DisplaysTest, DigitDisplaysDrawNothingWithoutValueSheetOrForNegativeValues)
{
    BitrateDisplay display;
    display.setFrame(0, 0, 15, 6);
    display.value = 128;
    EXPECT_TRUE(showsNothing(renderAlone(display), QRect(0, 0, 15, 6), 1)); // before the first loadSkin
    display.loadSkin(skin());
    // An absent value differs from 0, which would draw a digit in the last place.
    display.value.reset();
    EXPECT_TRUE(showsNothing(renderAlone(display), QRect(0, 0, 15, 6), 1));
    display.value = -5;
    EXPECT_TRUE(showsNothing(renderAlone(display), QRect(0, 0, 15, 6), 1));

    // A damaged TEXT gives no glyphs at all (no built-in stand-in)...
    skins::writeFile(skinDir / "TEXT.bmp", "BM damaged");
    display.loadSkin(skin());
    // The value was still -5, which draws nothing by itself. With 128 the empty picture can be put
    // down to the damaged sheet.
    display.value = 128;
    EXPECT_TRUE(showsNothing(renderAlone(display), QRect(0, 0, 15, 6), 1));
    // ...a missing one the built-in sheet's.
    std::filesystem::remove(skinDir / "TEXT.bmp");
    display.loadSkin(skin());
    EXPECT_FALSE(showsNothing(renderAlone(display), QRect(0, 0, 15, 6), 1));
}

namespace {
// Places for 9 by 13 digits, with a wider gap between 24 and 42 that separates minutes from
// seconds. Minutes are taken modulo 100, so 100:00 gives four zeros and its hundred is checked
// separately.
std::vector<Cell> bigTime(int m, int s)
{
    const auto big = [](int d, int x) { return Cell{x, 0, QPoint(9 * d, 0), QSize(9, 13)}; };
    return {big((m / 10) % 10, 12), big(m % 10, 24), big((s / 10) % 10, 42), big(s % 10, 54)};
}
std::vector<Cell> smallTime(int m, int s)
{
    return {digit((m / 10) % 10, 8), digit(m % 10, 13), digit((s / 10) % 10, 21), digit(s % 10, 26)};
}
} // namespace

TEST_F(DisplaysTest, BigTimerShowsPlayedTime)
{
    BigTimerDisplay timer;
    timer.setFrame(0, 0, 63, 13);
    timer.loadSkin(skin());
    EXPECT_FALSE(timer.isEx);
    // Seconds played, then the minutes and seconds expected. 5999 is the last value that fits two
    // minute digits, and 6000 moves on to 100:00.
    const std::tuple<long long, int, int> cases[] = {
        {0, 0, 0}, {59, 0, 59}, {60, 1, 0}, {5999, 99, 59}, {6000, 100, 0}};
    for (int scale : {1, 2}) {
        timer.setScale(scale);
        for (const auto& [played, m, s] : cases) {
            timer.duration = played;
            timer.updateTime();
            const QImage image = renderAlone(timer);
            EXPECT_TRUE(showsCells(image, kNumbers, bigTime(m, s), scale)) << played;
            if (m > 99) {
                // The place at x 0 holds the hundreds digit when time played needs one, here a 1
                // from x 9 of the sheet. Otherwise it stays undrawn.
                EXPECT_TRUE(showsSprite(image, QRect(0, 0, 9, 13), kNumbers, QPoint(9, 0), scale));
            } else {
                EXPECT_TRUE(showsNothing(image, QRect(0, 0, 9, 13), scale)) << played;
            }
        }
    }
}

TEST_F(DisplaysTest, BigTimerTimeLeftWithTheStripMinusOrTheNumsExMinus)
{
    auto host = std::make_shared<FakeHost>();
    host->on = true;
    BigTimerDisplay timer;
    timer.setFrame(0, 0, 63, 13);
    timer.coreApi = host;
    timer.loadSkin(skin());
    // The fraction does not round up: 180.9 less 30 leaves 150 whole seconds, shown as 2:30.
    timer.totalDuration = 180.9;
    timer.duration = 30;
    timer.updateTime();
    QImage image = renderAlone(timer);
    EXPECT_TRUE(showsCells(image, kNumbers, bigTime(2, 30), 1));
    // This sheet has no minus of its own, so a strip 5 wide and 1 high is cut from the cell of
    // digit 2, which spans x 18 to 26.
    EXPECT_TRUE(showsSprite(image, QRect(2, 6, 5, 1), kNumbers, QPoint(20, 6), 1));
    // Playing past the stated length shows 0:00, not a negative time.
    timer.duration = 181;
    timer.updateTime();
    EXPECT_TRUE(showsCells(renderAlone(timer), kNumbers, bigTime(0, 0), 1));

    std::filesystem::remove(skinDir / "NUMBERS.bmp");
    skins::writeBmp(skinDir / "nums_ex.bmp", skins::codedSheet(skins::kNumsExSheet, skins::kNumsExWidth, 13));
    timer.loadSkin(skin());
    EXPECT_TRUE(timer.isEx);
    // The position was left past the end above, so it goes back to 30 to give 2:30 again.
    timer.duration = 30;
    timer.updateTime();
    for (int scale : {1, 2}) {
        timer.setScale(scale);
        image = renderAlone(timer);
        // In this sheet the minus is a full glyph at x 99, the twelfth 9 pixel place, and so
        // covers the whole sign place.
        EXPECT_TRUE(showsSprite(image, QRect(0, 0, 9, 13), skins::kNumsExSheet, QPoint(99, 0), scale));
        EXPECT_TRUE(showsCells(image, skins::kNumsExSheet, bigTime(2, 30), scale));
    }
}

TEST_F(DisplaysTest, BigTimerBlankWhileNothingPlays)
{
    BigTimerDisplay timer;
    timer.setFrame(0, 0, 63, 13);
    timer.loadSkin(skin());
    timer.updateTime();
    const QImage image = renderAlone(timer);
    // With no duration set, each place shows the blank at x 90, right behind the ten digits.
    for (int x : {12, 24, 42, 54}) {
        EXPECT_TRUE(showsSprite(image, QRect(x, 0, 9, 13), kNumbers, QPoint(90, 0), 1)) << x;
    }
    // The sign place: a blank digit with the blanking strip over its minus row.
    EXPECT_TRUE(showsSprite(image, QRect(0, 0, 9, 6), kNumbers, QPoint(90, 0), 1));
    EXPECT_TRUE(showsSprite(image, QRect(4, 6, 5, 1), kNumbers, QPoint(9, 6), 1));
    EXPECT_TRUE(showsSprite(image, QRect(0, 7, 9, 6), kNumbers, QPoint(90, 7), 1));
}

TEST_F(DisplaysTest, SmallTimerPlayedLeftAndBlank)
{
    auto host = std::make_shared<FakeHost>();
    SmallTimerDisplay timer;
    timer.setFrame(0, 0, 31, 6);
    timer.coreApi = host;
    timer.loadSkin(skin());

    timer.updateTime();
    std::vector<Cell> empty;
    // All six places are drawn as blanks, including the sign at 0 and the one at 4.
    for (int x : {0, 4, 8, 13, 21, 26})
        empty.push_back(blank(x));
    EXPECT_TRUE(showsCells(renderAlone(timer), kText, empty, 1));

    timer.duration = 125;
    timer.updateTime();
    auto cells = smallTime(2, 5);
    cells.push_back(blank(0));
    cells.push_back(blank(4));
    EXPECT_TRUE(showsCells(renderAlone(timer), kText, cells, 1));

    host->on = true;
    timer.totalDuration = 7000;
    // The switch was made on the host directly, so the post is what makes the timer recompute;
    // there is no `updateTime` call here. 7000 less 125 is 6875 seconds, or 114:35.
    NotificationHub::instance().postSharedValueChanged();
    EXPECT_EQ(timer.minutes, 114);
    timer.setScale(2);
    QImage image = renderAlone(timer);
    // Beside a hundreds digit the minus has just the three columns 0 to 2, because the 1 of 114
    // takes columns 3 to 7.
    EXPECT_TRUE(showsSprite(image, QRect(0, 0, 3, 6), kText, QPoint(75, 6), 2));
    EXPECT_TRUE(showsSprite(image, QRect(3, 0, 5, 6), kText, QPoint(5, 6), 2));
    EXPECT_TRUE(showsCells(image, kText, smallTime(14, 35), 2));

    // A stream without a known length shows the time played, no minus.
    timer.totalDuration.reset();
    timer.updateTime();
    image = renderAlone(timer);
    EXPECT_TRUE(showsCells(image, kText, smallTime(2, 5), 2));
    EXPECT_TRUE(showsSprite(image, QRect(4, 0, 3, 6), kText, QPoint(142, 0), 2));
}

TEST_F(DisplaysTest, AClickSwitchesEveryTimerAndANonFiniteLengthDrawsNothing)
{
    auto host = std::make_shared<FakeHost>();
    BigTimerDisplay big;
    SmallTimerDisplay small;
    // The casts give both list entries the same type, which a braced list in a range loop
    // requires.
    for (BaseTimerDisplay* t : {static_cast<BaseTimerDisplay*>(&big), static_cast<BaseTimerDisplay*>(&small)}) {
        t->coreApi = host;
        t->duration = 30;
        t->totalDuration = 90;
        t->updateTime();
    }
    big.setFrame(0, 0, 63, 13);
    big.show();
    QTest::mouseClick(&big, Qt::LeftButton);
    EXPECT_TRUE(host->on);
    // 90 less 30 is 60 seconds, so both timers go from 0:30 to 1:00. The small one was not clicked
    // and got there through the notification.
    EXPECT_EQ(big.minutes, 1);
    EXPECT_EQ(small.minutes, 1);
    EXPECT_EQ(small.seconds, 0);

    // Without a host a click still tells the others, and the time played stays.
    BigTimerDisplay lone;
    lone.setFrame(0, 0, 63, 13);
    lone.duration = 42;
    lone.updateTime();
    lone.show();
    // Changed without an announcement, so the small timer still holds 1:00. Its later 30 seconds
    // show that the click on the timer without a host reached it.
    host->on = false;
    QTest::mouseClick(&lone, Qt::LeftButton);
    EXPECT_EQ(lone.seconds, 42);
    EXPECT_EQ(small.seconds, 30);

    host->on = true;
    small.setFrame(0, 0, 31, 6);
    small.loadSkin(skin());
    // Not a number, infinity and 1e300 have no integer equivalent, and converting them to one is
    // undefined in C++. The timer must draw nothing at all, not even blanks.
    for (double bad : {std::nan(""), double(INFINITY), 1e300}) {
        small.totalDuration = bad;
        small.updateTime();
        EXPECT_TRUE(showsNothing(renderAlone(small), QRect(0, 0, 31, 6), 1)) << bad;
    }
}

TEST_F(DisplaysTest, HidingAndShowingRecomputes)
{
    SmallTimerDisplay timer;
    timer.duration = 61;
    // Hiding alone recomputes, 61 seconds to 1:01, and showing does so again with the duration set
    // in between. Neither step needs a call to `updateTime`.
    timer.setVisible(false);
    EXPECT_EQ(timer.minutes, 1);
    timer.duration = 122;
    timer.setVisible(true);
    EXPECT_EQ(timer.minutes, 2);
    EXPECT_EQ(timer.seconds, 2);
}

} // namespace kavio::test
