// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTestSupport.h"

#include "fixtures/skins/CursorWriter.h"
#include "skin/Button.h"
#include "skin/Skin.h"

#include <QApplication>
#include <QEnterEvent>
#include <QtTest/QTest>

namespace kavio::test {
namespace {

// Checks what a Button paints in each state, when a click triggers its action, and when its skin
// cursor appears. SetUp() writes a sheet and places a bare 23x18 button in the host; tests that
// look at sprites must call cutPlaySprites() first. Each sprite is cut from a different spot of
// the sheet, so shows() can tell from the source position alone which one was painted. Clicks,
// drags and enter events are simulated, and the active-application check is replaced for the
// duration of each test.
class ButtonTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        sheet = writeSheet("CBUTTONS");
        // The host is the Qt parent and owns the button, so nothing here deletes it.
        button = new Button(&host);
        button->setFrame(10, 10, 23, 18);
        button->show();
        savedActive = AniCursor::applicationIsActive();
        AniCursor::applicationIsActive() = [] { return true; };
    }
    void TearDown() override
    {
        AniCursor::applicationIsActive() = savedActive;
        ControlTest::TearDown();
    }
    // The play button's sprites; the inactive one is the previous button.
    void cutPlaySprites()
    {
        // In the sheet, x selects the sprite (0 inactive, 23 normal, 46 alternate) and y selects
        // rest (0) or pressed (18). updateImages() has to follow once the image fields are
        // assigned.
        const SkinImage s = skin().sheet("CBUTTONS");
        button->normalImage = Sprite::cut(s, 23, 0, 23, 18);
        button->pressedImage = Sprite::cut(s, 23, 18, 23, 18);
        button->alternateNormalImage = Sprite::cut(s, 46, 0, 23, 18);
        button->alternatePressedImage = Sprite::cut(s, 46, 18, 23, 18);
        button->inactiveImage = Sprite::cut(s, 0, 0, 23, 18);
        button->updateImages();
    }
    ::testing::AssertionResult shows(QPoint src)
    {
        return showsSprite(renderAlone(*button), {0, 0, 23, 18}, sheet, src, button->scale());
    }
    int sheet = 0;
    Button* button = nullptr;
    std::function<bool()> savedActive;
};

TEST_F(ButtonTest, ShowsTheSpriteOfItsStateAndInactiveFlagAtBothScales)
{
    cutPlaySprites();
    struct Case {
        int state;
        bool inactive;
        QPoint src;
    };
    // Only state 1 selects the alternate sprite; state 2 looks like state 0. The inactive sprite
    // wins over both states at rest.
    const Case cases[] = {
        {0, false, {23, 0}}, {1, false, {46, 0}}, {2, false, {23, 0}}, {1, true, {0, 0}}, {0, true, {0, 0}}};
    for (int scale : {1, 2}) {
        button->setScale(scale);
        for (const Case& c : cases) {
            button->inactive = c.inactive;
            button->setState(c.state);
            EXPECT_TRUE(shows(c.src)) << "scale " << scale << " state " << c.state << " inactive " << c.inactive;
        }
    }
    // Inactive without an inactive sprite: nothing at rest.
    button->inactiveImage = {};
    // The button is still inactive, in state 0 and at scale 2 from the last loop round, hence the
    // fixed 2 below.
    button->updateImages();
    EXPECT_TRUE(showsNothing(renderAlone(*button), {0, 0, 23, 18}, 2));
}

TEST_F(ButtonTest, PressingShowsThePressedSpriteAndAReleaseOverItActsOnce)
{
    cutPlaySprites();
    int actions = 0;
    button->action = [&](Button* b) {
        EXPECT_EQ(b, button);
        ++actions;
    };
    for (int scale : {1, 2}) {
        button->setScale(scale);
        for (int state : {0, 1}) {
            for (bool inactive : {false, true}) {
                button->inactive = inactive;
                button->setState(state);
                // Reset for every combination, so the check for 1 counts a single click.
                actions = 0;
                const QPoint at(5 * scale, 5 * scale);
                QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, at);
                EXPECT_TRUE(button->isHighlighted());
                // The inactive flag plays no part while pressed: an inactive button shows the same
                // pressed sprite and still acts.
                EXPECT_TRUE(shows(state == 1 ? QPoint(46, 18) : QPoint(23, 18)));
                QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, at);
                EXPECT_EQ(actions, 1);
                // A click never changes the state.
                EXPECT_EQ(button->state(), state);
                EXPECT_FALSE(button->isHighlighted());
            }
        }
    }
}

TEST_F(ButtonTest, DraggingOffBeforeTheReleaseCancels)
{
    cutPlaySprites();
    int actions = 0;
    button->action = [&](Button*) { ++actions; };
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, {5, 5});
    // x = 40 is beyond the 23-pixel width, so the highlight goes; coming back to (6, 6) restores
    // it. The last move leaves through the bottom, as y = 30 is past the height of 18, and the
    // release there does nothing.
    QTest::mouseMove(button, {40, 5});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(shows({23, 0}));
    QTest::mouseMove(button, {6, 6});
    EXPECT_TRUE(shows({23, 18}));
    QTest::mouseMove(button, {6, 30});
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, {6, 30});
    EXPECT_EQ(actions, 0);
}

// cutPlaySprites() is left out on purpose, so all images are empty; the action must not depend on
// having one.
TEST_F(ButtonTest, ANewButtonDrawsNothingButStillActs)
{
    int actions = 0;
    button->action = [&](Button*) { ++actions; };
    EXPECT_EQ(button->state(), 0);
    EXPECT_TRUE(showsNothing(renderAlone(*button), {0, 0, 23, 18}, 1));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, {3, 3});
    EXPECT_EQ(actions, 1);
}

TEST_F(ButtonTest, SkinCursorShowsOverTheButtonOnlyWithATrackingArea)
{
    const QRgb red = qRgb(255, 0, 0);
    auto cursor = AniCursor::fromFileData(skins::CursorWriter::cur(skins::CursorWriter::solid(4, 4, red), {1, 1}));
    const auto enter = [this] {
        // The same point in three systems: (3, 3) in the button is (13, 13) in the host because
        // the button sits at (10, 10). Sending the event directly avoids moving the real pointer.
        QEnterEvent event(QPointF(3, 3), QPointF(13, 13), button->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(button, &event);
    };
    // The cursor is read from the window, since that is where the button's skin cursor shows up.
    const auto shownColor = [this] { return button->window()->cursor().pixmap().toImage().pixel(0, 0); };

    EXPECT_FALSE(button->hasTrackingArea());
    // Assigning the cursor alone builds no area.
    button->setAniCursor(cursor);
    EXPECT_FALSE(button->hasTrackingArea());
    button->updateTrackingAreas();
    EXPECT_TRUE(button->hasTrackingArea());
    enter();
    EXPECT_EQ(shownColor(), red);

    button->setSkinCursorEnabled(false);
    EXPECT_FALSE(button->hasTrackingArea());
    EXPECT_EQ(button->window()->cursor().shape(), Qt::ArrowCursor);
    enter();
    EXPECT_EQ(button->window()->cursor().shape(), Qt::ArrowCursor);
    // Switching back on rebuilds the area from the cursor assigned earlier, with no
    // updateTrackingAreas() call.
    button->setSkinCursorEnabled(true);
    EXPECT_TRUE(button->hasTrackingArea());

    // While the application is inactive, entering shows nothing.
    button->window()->setCursor(Qt::ArrowCursor);
    // The window was just set to the arrow, so any cursor applied by the next enter would be
    // noticed. TearDown() restores the real check.
    AniCursor::applicationIsActive() = [] { return false; };
    enter();
    EXPECT_EQ(button->window()->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace kavio::test
