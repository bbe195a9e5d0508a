// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTestSupport.h"

#include "fixtures/skins/CursorWriter.h"
#include "skin/EqualizerCell.h"
#include "skin/PositionSliderCell.h"
#include "skin/Slider.h"
#include "skin/VolumeCell.h"

#include <QPaintEvent>
#include <QRegion>
#include <QtTest/QTest>

#include <memory>

namespace kavio::test {
namespace {

// Drives a Slider with synthetic mouse and key events and checks the value, the knob's picture,
// the cursor area and the repainted pixels that result. The fixture puts a volume slider on the
// shared host, and its action callback appends each value with its final flag to one list, so a
// test can compare a whole gesture at once. Tests that need another look swap the cell first and
// load the skin after it. Several run at scales 1 and 2, since positions are written in skin
// pixels but events carry device pixels.
class SliderTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        sheet = writeSheet("VOLUME");
        slider = new Slider(&host);
        slider->setCell(std::make_unique<VolumeCell>());
        slider->setFrame(107, 57, 68, 13);
        slider->setMaxValue(100);
        slider->loadSkin(skin());
        slider->show();
        // The final flag has to be read inside the callback: once the release has been handled,
        // isFinalAction() is false again.
        slider->action = [this](Slider* s) {
            EXPECT_EQ(s, slider);
            actions.push_back({s->doubleValue(), s->isFinalAction()});
        };
    }
    // The defaulted comparison is exact, so whole lists are compared only where values come out
    // without rounding, such as 27 / 54 x 100 = 50. A value such as 3400 / 54 goes through
    // EXPECT_NEAR.
    struct Action {
        double value;
        bool final;
        friend bool operator==(const Action&, const Action&) = default;
    };
    // A pointer position at skin pixel (x, y) in the slider's device pixels.
    QPoint at(double x, double y) const { return QPointF(x * slider->scale(), y * slider->scale()).toPoint(); }
    int sheet = 0;
    Slider* slider = nullptr;
    std::vector<Action> actions;
};

TEST_F(SliderTest, APressOffTheKnobCentresItUnderThePointerThenDragsAndEndsWithOneAction)
{
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        slider->setDoubleValue(0);
        // The first pass leaves four actions behind, which would spoil the counts of the second.
        actions.clear();
        // Knob 14 wide on a 68 track: value = (41 - 7) / 54 x 100.
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at(41, 5));
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_NEAR(actions[0].value, 3400.0 / 54, 1e-9);
        EXPECT_FALSE(actions[0].final);
        // The pressed knob shows while the button is down.
        const QRect knob = slider->cell()->knobRect().toRect();
        EXPECT_TRUE(showsSprite(renderAlone(*slider), knob, sheet, {0, 422}, scale));
        QTest::mouseMove(slider, at(200, 5));
        EXPECT_EQ(slider->doubleValue(), 100);
        QTest::mouseMove(slider, at(-50, 5));
        EXPECT_EQ(slider->doubleValue(), 0);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at(-50, 5));
        // One for the press, one for each move and one for the release. The moves overshoot both
        // ends: 200 - 7 = 193 is held to 54, and -50 - 7 = -57 to 0.
        EXPECT_EQ(actions.size(), 4u);
        EXPECT_EQ(actions.back(), (Action{0, true}));
        EXPECT_FALSE(slider->isFinalAction());
        EXPECT_TRUE(showsSprite(renderAlone(*slider), {0, 1, 14, 11}, sheet, {15, 422}, scale));
    }
}

TEST_F(SliderTest, APressOnTheKnobKeepsTheGrabOffset)
{
    slider->setDoubleValue(0);
    // At value 0 the knob covers x 0 to 13, so 10 lies on it. That distance from its left edge is
    // kept for the drag, and since the value stays the same, no action is sent.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at(10, 5));
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(slider->doubleValue(), 0);
    // Leading edge at 37 - 10 = 27 of 54.
    QTest::mouseMove(slider, at(37, 5));
    EXPECT_EQ(slider->doubleValue(), 50);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at(37, 5));
    EXPECT_EQ(actions, (std::vector<Action>{{50, false}, {50, true}}));
}

// The press lands on the knob and nothing moves, so the release is the sole source of an action. A
// listener waiting for the final flag hears of a plain click too.
TEST_F(SliderTest, AReleaseAlwaysSendsExactlyOneAction)
{
    slider->setDoubleValue(0);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at(3, 5));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at(3, 5));
    EXPECT_EQ(actions, (std::vector<Action>{{0, true}}));
}

TEST_F(SliderTest, VerticalSlidersHaveTheMaximumAtTheTop)
{
    writeSheet("EQMAIN");
    slider->setCell(std::make_unique<EqualizerCell>());
    slider->setVertical(true);
    slider->setFrame(78, 38, 14, 63);
    slider->setMaxValue(63);
    slider->loadSkin(skin());
    slider->setDoubleValue(31);
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        // The knob is 63 - 52 = 11 tall, so centring it on y 2 asks for a top of -3.5, which is
        // held to 0, the maximum. The grab point stays the knob's middle even so, or the later
        // move to 32 would not give 32 - 5.5 = 26.5.
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at(7, 2));
        EXPECT_EQ(slider->doubleValue(), 63);
        QTest::mouseMove(slider, at(7, 62));
        EXPECT_EQ(slider->doubleValue(), 0);
        // The knob's top at 32 - 5.5 of the 52-pixel travel.
        QTest::mouseMove(slider, at(7, 32));
        EXPECT_DOUBLE_EQ(slider->doubleValue(), 63 * (1 - 26.5 / 52));
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at(7, 32));
    }
}

TEST_F(SliderTest, ArrowKeysStepTheValueAndTheReleaseEndsIt)
{
    slider->keyStep = 5;
    slider->setDoubleValue(50);
    slider->setFocus();
    // Right is not released here, so no final action follows its step to 55. Up goes on to 60, and
    // its release repeats 60 with the final flag.
    QTest::keyPress(slider, Qt::Key_Right);
    QTest::keyPress(slider, Qt::Key_Up);
    QTest::keyRelease(slider, Qt::Key_Up);
    QTest::keyPress(slider, Qt::Key_Left);
    QTest::keyPress(slider, Qt::Key_Down);
    QTest::keyRelease(slider, Qt::Key_Down);
    EXPECT_EQ(actions,
              (std::vector<Action>{{55, false}, {60, false}, {60, true}, {55, false}, {50, false}, {50, true}}));
    // At the end of the range the value stays and only the release acts.
    actions.clear();
    // Setting the value from code runs no action, so the list below holds only the release's
    // entry.
    slider->setDoubleValue(100);
    QTest::keyPress(slider, Qt::Key_Right);
    QTest::keyRelease(slider, Qt::Key_Right);
    EXPECT_EQ(actions, (std::vector<Action>{{100, true}}));
    // Other keys pass by.
    actions.clear();
    QTest::keyClick(slider, Qt::Key_A);
    EXPECT_TRUE(actions.empty());
}

TEST_F(SliderTest, HidingDropsTheCursorAreaAndShowingRestoresIt)
{
    // No cursor is set yet. The area needs one, and also a visible slider and enabled skin
    // cursors.
    EXPECT_FALSE(slider->hasTrackingArea());
    slider->setAniCursor(
        AniCursor::fromFileData(skins::CursorWriter::cur(skins::CursorWriter::solid(4, 4, qRgb(0, 0, 255)), {1, 1})));
    slider->updateTrackingAreas();
    EXPECT_TRUE(slider->hasTrackingArea());
    slider->setHidden(true);
    EXPECT_FALSE(slider->hasTrackingArea());
    slider->setHidden(false);
    EXPECT_TRUE(slider->hasTrackingArea());
    // Showing the slider must check this switch and not merely undo the hiding, or the last two
    // calls would bring the area back.
    slider->setSkinCursorEnabled(false);
    EXPECT_FALSE(slider->hasTrackingArea());
    EXPECT_EQ(slider->window()->cursor().shape(), Qt::ArrowCursor);
    slider->setHidden(true);
    slider->setHidden(false);
    EXPECT_FALSE(slider->hasTrackingArea());
}

TEST_F(SliderTest, APlainCellOnlyRedraws)
{
    slider->setCell(std::make_unique<SliderCell>());
    slider->loadSkin(skin());
    EXPECT_TRUE(showsNothing(renderAlone(*slider), {0, 0, 68, 13}, 1));
}

TEST_F(SliderTest, AValueChangeRepaintsTheKnobsPlacesWhenOnlyTheKnobShowsTheValue)
{
    writeSheet("POSBAR");
    // Paint events reach only an exposed window; without the wait, a count of 0 would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (const int scale : {1, 2}) {
        Slider* position = new Slider(&host);
        position->setCell(std::make_unique<PositionSliderCell>());
        position->setFrame(16, 72, 248, 10);
        position->setScale(scale);
        position->setMaxValue(240);
        position->loadSkin(skin());
        PaintRegions first; // the slider's first paint is out of the way
        position->installEventFilter(&first);
        position->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.events > 0; }, 5000));
        position->removeEventFilter(&first);
        // The knob is scaled first and only then widened to whole pixels. A left edge of 10.6 at
        // scale 2 gives 21.2 and so 21, while rounding first would give 20.
        const auto knobAt = [&](Slider* s) {
            const QRectF k = s->cell()->knobRect();
            return QRectF(k.topLeft() * scale, k.size() * scale).toAlignedRect();
        };
        // The repeated values tell the two kinds apart: setting 10 again paints nothing, while
        // setting 30 again still repaints the whole volume slider.
        const struct {
            Slider* slider;
            int value;
            bool whole; // the whole slider, else the old and new knob
        } cases[] = {
            {position, 10, false},  {position, 10, false}, {position, 11, false},
            {position, 200, false}, {slider, 30, true},    {slider, 30, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.value) + " at scale " + std::to_string(scale));
            PaintRegions paints;
            c.slider->installEventFilter(&paints);
            const int before = c.slider->integerValue();
            // Read before the value is set, because afterwards the cell reports only the new
            // place.
            const QRect knobBefore = knobAt(c.slider);
            c.slider->setIntegerValue(c.value);
            // Repaint requests are queued, so they must be delivered while the filter is still
            // installed.
            QCoreApplication::processEvents();
            c.slider->removeEventFilter(&paints);
            if (c.whole)
                EXPECT_EQ(paints.painted, QRegion(c.slider->rect()));
            else if (before == c.value)
                EXPECT_EQ(paints.events, 0);
            else
                EXPECT_EQ(paints.painted, QRegion(knobBefore) + knobAt(c.slider));
        }
        // Otherwise the next pass would put a second position slider on top of this one.
        delete position;
    }
}

} // namespace
} // namespace kavio::test
