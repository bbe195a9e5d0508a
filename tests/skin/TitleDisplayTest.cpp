// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "skin/TitleDisplay.h"

#include <QFontMetricsF>
#include <QAbstractEventDispatcher>
#include <QTest>

namespace kavio::test {

namespace {
constexpr int kText = 5;

QString repeated(const QString& piece, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += piece;
    return s;
}
} // namespace

class TitleDisplayTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        skins::writeCompleteSkin(skinDir);
        display.setFrame(0, 0, 154, 12);
        display.bitmapStyle = true;
        display.loadSkin(skin());
    }
    void show(const QString& text)
    {
        display.text = text;
        display.rebuildText();
    }
    TitleDisplay display;
};

TEST_F(TitleDisplayTest, BitmapWidthsAndTheMarqueeThreshold)
{
    // Never set: nothing scrolls, only the background strip is drawn.
    EXPECT_EQ(display.textImageSize(), QSizeF());
    EXPECT_FALSE(display.isScrolling());

    show(repeated("A", 29));
    EXPECT_EQ(display.textImageSize(), QSizeF(145, 6));
    EXPECT_FALSE(display.isScrolling());
    show(repeated("A", 30));
    EXPECT_EQ(display.workingText(), repeated("A", 30) + "  ***  ");
    EXPECT_EQ(display.textImageSize(), QSizeF(185, 6));
    EXPECT_TRUE(display.isScrolling());

    // Each tick moves 5 pixels and the offset wraps at the width.
    display.setOffset(180);
    display.scrollStep(5);
    EXPECT_EQ(display.offset(), 0);
    display.scrollStep(5);
    EXPECT_EQ(display.offset(), 5);

    // The marquee timer really advances the text.
    display.setOffset(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.offset() >= 5; }, 2000));
    EXPECT_GE(display.offset(), 5);
}

TEST_F(TitleDisplayTest, AnOwnersClockPacesTheMarqueeInsteadOfItsTimer)
{
    // The timers Qt runs for the display and what it owns.
    const auto ownTimers = [&] {
        auto n = QAbstractEventDispatcher::instance()->registeredTimers(&display).size();
        for (QObject* child : display.children())
            n += QAbstractEventDispatcher::instance()->registeredTimers(child).size();
        return int(n);
    };
    show(repeated("A", 30));
    ASSERT_TRUE(display.isScrolling());
    EXPECT_EQ(ownTimers(), 1);
    display.followClock(true);
    EXPECT_TRUE(display.isScrolling());
    EXPECT_EQ(ownTimers(), 0);
    display.setOffset(0);
    const struct {
        int elapsedMs;
        double offset; // after the tick
    } ticks[] = {
        {100, 0},  {100, 0},   {20, 5}, // 220 ms: one step
        {33, 5},   {5000, 10}, // a long gap makes one step, no more
        {187, 15}, // what was left over counts on
        {0, 15},   {-40, 15},
    };
    for (const auto& t : ticks) {
        display.clockTick(t.elapsedMs);
        EXPECT_EQ(display.offset(), t.offset) << "after " << t.elapsedMs << " ms";
    }
    // A text that stands still doesn't move by the clock either.
    show("short");
    display.setOffset(0);
    display.clockTick(1000);
    EXPECT_EQ(display.offset(), 0);
    EXPECT_EQ(ownTimers(), 0);
    // Back on its own timer, a long text runs again by it.
    show(repeated("A", 30));
    EXPECT_EQ(ownTimers(), 0);
    display.followClock(false);
    EXPECT_EQ(ownTimers(), 1);
    display.clockTick(1000);
    EXPECT_EQ(display.offset(), 0);
}

TEST_F(TitleDisplayTest, BitmapTextDrawsGlyphCellsOnRowsThreeToEight)
{
    show("AB");
    for (int scale : {1, 2}) {
        display.setScale(scale);
        const QImage render = renderAlone(display);
        EXPECT_TRUE(showsSprite(render, QRect(0, 3, 5, 6), kText, QPoint(0, 0), scale));
        EXPECT_TRUE(showsSprite(render, QRect(5, 3, 5, 6), kText, QPoint(5, 0), scale));
        // Right of the text: the background strip (the TEXT pixel at 150, 4).
        const auto bg = skins::decodeColor(render.pixel(20 * scale, 4 * scale));
        ASSERT_TRUE(bg);
        EXPECT_EQ(*bg, (skins::CodedPixel{kText, 150, 4}));
        EXPECT_TRUE(showsNothing(render, QRect(0, 0, 154, 3), scale));
        EXPECT_TRUE(showsNothing(render, QRect(0, 9, 154, 3), scale));
    }
}

TEST_F(TitleDisplayTest, TheSkinsHintsColourTheTextBoxOverTheTextSheet)
{
    skins::writeFile(skinDir / "skin.hints", "[skin]\r\ntextboxBGColor=#102030\r\ntextboxFGColor=#F0E0D0\r\n");
    display.loadSkin(skin());
    EXPECT_EQ(display.mapper.backgroundColor, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(display.mapper.textColor, QColor(0xF0, 0xE0, 0xD0));
    show("AB");
    EXPECT_EQ(renderAlone(display).pixel(20, 4) & 0xFFFFFFu, 0x102030u);
    // Without them the TEXT sheet's colours stand.
    std::filesystem::remove(skinDir / "skin.hints");
    display.loadSkin(skin());
    EXPECT_EQ(skins::decodeColor(renderAlone(display).pixel(20, 4)), (skins::CodedPixel{kText, 150, 4}));
}

TEST_F(TitleDisplayTest, ScrolledAndWrappedText)
{
    // 31 letters A..E repeating: 155 + 35 = 190 pixels.
    QString text;
    for (int i = 0; i < 31; ++i)
        text += QChar(u'A' + i % 5);
    show(text);
    ASSERT_EQ(display.textImageSize().width(), 190);
    display.setOffset(10); // view x 0 shows cell 2 (C)
    QImage render = renderAlone(display);
    EXPECT_TRUE(showsSprite(render, QRect(0, 3, 5, 6), kText, QPoint(10, 0), 1));
    // Offset 150: the line's end (x 150-189), then its beginning from view x 40.
    display.setOffset(150);
    render = renderAlone(display);
    EXPECT_TRUE(showsSprite(render, QRect(0, 3, 5, 6), kText, QPoint(0, 0), 1)); // character 30, an A
    EXPECT_TRUE(showsSprite(render, QRect(5, 3, 5, 6), kText, QPoint(5 * 30, 0), 1)); // the separator's blank
    EXPECT_TRUE(showsSprite(render, QRect(40, 3, 5, 6), kText, QPoint(0, 0), 1));
    // A negative offset (dragged right past the start): the end, then the start.
    display.setOffset(-20);
    render = renderAlone(display);
    EXPECT_TRUE(showsSprite(render, QRect(20, 3, 5, 6), kText, QPoint(0, 0), 1));
    EXPECT_TRUE(showsSprite(render, QRect(0, 3, 5, 6), kText, QPoint(20, 12), 1)); // the separator's "*"
}

TEST_F(TitleDisplayTest, DraggingMovesTheTextAndTheMarqueeResumes)
{
    show(repeated("A", 40));
    const double w = display.textImageSize().width();
    ASSERT_EQ(w, 235);
    display.show();
    QTest::mousePress(&display, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_FALSE(display.isScrolling());
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 5), display.mapToGlobal(QPointF(60, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&display, &move);
    EXPECT_EQ(display.offset(), 40);
    QMouseEvent back(QEvent::MouseMove, QPointF(150, 5), display.mapToGlobal(QPointF(150, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&display, &back);
    EXPECT_EQ(display.offset(), -50);
    QTest::mouseRelease(&display, Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_TRUE(display.isScrolling());
    EXPECT_EQ(display.offset(), -50);

    // A click on a short text changes nothing.
    show("short");
    display.setOffset(0);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(display.offset(), 0);
    EXPECT_FALSE(display.isScrolling());
}

TEST_F(TitleDisplayTest, LongTextsAreCappedAndDrawnLazily)
{
    // A family emoji is one user-perceived character of several code points.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(TitleDisplay::capped(repeated(family, 1100)), repeated(family, 1024));
    EXPECT_EQ(TitleDisplay::capped("abc"), "abc");
    show(repeated("Z", 100000));
    EXPECT_EQ(display.textImageSize().width(), 5.0 * (1024 + 7));
    display.setOffset(5 * 1000);
    const QImage render = renderAlone(display);
    EXPECT_TRUE(showsSprite(render, QRect(0, 3, 5, 6), kText, QPoint(25 * 5, 0), 1));

    display.bitmapStyle = false;
    show(repeated("W", 5000));
    EXPECT_LE(display.workingText().size(), 1024 + 7);
    EXPECT_GT(display.textImageSize().width(), TitleDisplay::kMaxNonScrollTextWidth);
    renderAlone(display); // draws only the visible piece; must not fail
}

TEST_F(TitleDisplayTest, FontStyleMeasuresAgainst146Pixels)
{
    display.bitmapStyle = false;
    display.updateFont();
    show("i"); // the line is laid out in the font as fitted to the display's height
    const QFontMetricsF metrics(display.font());
    // Find a text just over 146 pixels but within the 154-pixel view.
    QString text;
    while (metrics.horizontalAdvance(text) <= TitleDisplay::kMaxNonScrollTextWidth)
        text += "i";
    show(text);
    if (metrics.horizontalAdvance(text) < 154) {
        EXPECT_TRUE(display.isScrolling());
        EXPECT_TRUE(display.workingText().endsWith("  ***  "));
    }
    text.chop(1);
    show(text);
    EXPECT_FALSE(display.isScrolling());
    EXPECT_EQ(display.workingText(), text);

    // A skin font that isn't installed falls back to Arial (or what stands for it).
    skins::writeFile(skinDir / "pledit.txt", "[Text]\r\nFont=NoSuchFontAnywhere\r\n");
    display.useSkinFont = true;
    display.updateFont();
    EXPECT_NE(display.font().family(), "NoSuchFontAnywhere");
    EXPECT_EQ(display.font().pixelSize(), 10);
}

TEST_F(TitleDisplayTest, CursorTracking)
{
    EXPECT_FALSE(display.hasTrackingArea()); // no cursor
    display.cursor = skin().cursor("SongName");
    EXPECT_TRUE(display.hasTrackingArea());
    display.setSkinCursorEnabled(false);
    EXPECT_FALSE(display.hasTrackingArea());
    EXPECT_EQ(display.window()->cursor().shape(), Qt::ArrowCursor);
}

} // namespace kavio::test
