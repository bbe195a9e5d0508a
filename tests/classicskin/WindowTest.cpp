// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWindowSystem.h"
#include "TestWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace kavio {
void PrintTo(const ScreenRect& r, std::ostream* os);
}

namespace kavio::test {
namespace {

// One 1280 x 800 screen with a 25-high panel at the top.
std::vector<ScreenInfo> oneScreen() { return {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}}; }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { system.screenList = oneScreen(); }

    // A window set up the way the plug-in does: its size, its place, its
    // normal view, then shown.
    std::unique_ptr<TestWindow> make(const QString& name, QPointF origin, bool hasShade = true, bool doubleSize = true)
    {
        auto w = std::make_unique<TestWindow>(name, &system, hasShade, doubleSize);
        w->setContentSize(QSizeF(275, 116));
        w->setFrameOrigin(origin);
        w->setShaded(false);
        w->setIsVisible(true);
        return w;
    }

    // A fixture member outlives the windows, which are locals of the test bodies, so the pointer
    // they were given stays valid until they are gone.
    FakeWindowSystem system;
};

TEST_F(WindowTest, DragFollowsThePointerAtThePressOffset)
{
    auto w = make("main", {100, 100});
    // The press point is relative to the window and the drag point is global, so the origin is
    // their difference: (300, 350) - (50, 100) = (250, 250). The second argument here is the click
    // count; for mouseDragged it is the Shift state.
    w->mouseDown({50, 100}, 1);
    w->mouseDragged({300, 350}, false);
    EXPECT_EQ(w->frame(), ScreenRect(250, 250, 275, 116));
    EXPECT_EQ(system.frames[w.get()], w->frame());
    // The origin is worked out from the pointer again, not added up.
    w->mouseDragged({310, 340}, false);
    w->mouseDragged({400, 360}, false);
    EXPECT_EQ(w->frame().origin(), QPointF(350, 260));
    w->mouseUp();
    EXPECT_FALSE(w->initialMouseLocation);
    EXPECT_FALSE(w->temporaryFrame);
    EXPECT_TRUE(w->visibleWindows.empty());
    // No drag in progress: moves are ignored.
    w->mouseDragged({600, 600}, false);
    EXPECT_EQ(w->frame().origin(), QPointF(350, 260));
}

TEST_F(WindowTest, DragSnapsToTheScreenEdgesUnlessShiftIsHeld)
{
    auto w = make("main", {100, 100});
    w->mouseDown({0, 0}, 1);
    w->mouseDragged({12, 300}, false);
    EXPECT_EQ(w->frame().origin(), QPointF(0, 300));
    // The same pointer position gives x 12 once Shift is held, although the window had snapped to
    // 0: a snap does not feed into the next drag step.
    w->mouseDragged({12, 300}, true);
    EXPECT_EQ(w->frame().origin(), QPointF(12, 300));
    // Right edge: 1280 - 275 = 1005.
    w->mouseDragged({990, 300}, false);
    EXPECT_EQ(w->frame().origin(), QPointF(1005, 300));
}

TEST_F(WindowTest, DragNeverLiftsTheTopAboveTheVisibleArea)
{
    auto w = make("main", {100, 600});
    w->mouseDown({0, 0}, 1);
    // Top would be at 680 + 116 = 796 >= 775: y stays at the current 600.
    for (bool shift : {false, true}) {
        // Only y is held back; x still follows the pointer to 400. Shift turns off snapping but
        // not this limit.
        w->mouseDragged({400, 680}, shift);
        EXPECT_EQ(w->frame().origin(), QPointF(400, 600)) << shift;
    }
    // Origin on no screen: no limit, no snapping.
    w->mouseDragged({-400, 900}, false);
    EXPECT_EQ(w->frame().origin(), QPointF(-400, 900));
}

TEST_F(WindowTest, DragSnapsToTheFirstOtherWindowThatChangesTheOrigin)
{
    auto main = make("main", {400, 300});
    auto eq = make("eq", {400, 500});
    auto dragged = make("pl", {900, 100});
    dragged->mouseDown({0, 0}, 1);
    // 15 right of the main window's right edge, 10 up: snaps beside it, tops aligned.
    dragged->mouseDragged({690, 310}, false);
    EXPECT_EQ(dragged->frame().origin(), QPointF(675, 300));
    // Near the main window's top edge and inside the equalizer's: the main
    // window, first in the list, decides.
    dragged->mouseDragged({405, 420}, false);
    // The pointer puts the origin 5 right of the main window's left edge and 4 above its top, 300
    // + 116 = 416, so both axes snap.
    EXPECT_EQ(dragged->frame().origin(), QPointF(400, 416));
    EXPECT_EQ(main->frame().origin(), QPointF(400, 300));
    EXPECT_EQ(eq->frame().origin(), QPointF(400, 500));
    dragged->mouseDragged({405, 420}, true);
    EXPECT_EQ(dragged->frame().origin(), QPointF(405, 420));
}

TEST_F(WindowTest, PressRaisesTheOtherShownWindowsThenMakesItselfKey)
{
    auto a = make("a", {0, 0});
    auto b = make("b", {300, 0});
    auto c = make("c", {600, 0});
    c->setIsVisible(false);
    auto d = make("d", {0, 300});
    b->mouseDown({10, 10}, 1);
    // The pressed window comes last, so it ends up above the others, which are raised in list
    // order. The hidden window c is not raised.
    EXPECT_EQ(system.raises, (std::vector<QString>{"front a", "front d", "key b"}));
    EXPECT_EQ(system.key, b.get());
    ASSERT_EQ(b->visibleWindows.size(), 2u);
    EXPECT_EQ(b->visibleWindows[0], a.get());
    // The list holds the shown windows in the order they were made; c still exists but is left out
    // while hidden.
    EXPECT_EQ(Window::allWindows(), (std::vector<Window*>{a.get(), b.get(), d.get()}));
}

TEST_F(WindowTest, APressOnAControlRaisesTheWindowsButOneOnASkinnedViewLeavesItToTheWindow)
{
    auto a = make("a", {0, 0});
    auto b = make("b", {300, 0});
    auto* view = qobject_cast<TestMainView*>(b->contentView());
    ASSERT_NE(view, nullptr);
    const auto press = [](QWidget* target, QPoint at) {
        // Sent as a real Qt event, not by calling mouseDown, so that the route from a child widget
        // to its window is tested too. The control accepts the press, yet the windows must still
        // be raised.
        QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    press(view->control, {5, 5});
    EXPECT_EQ(system.raises, (std::vector<QString>{"front a", "key b"}));
    // A press on the skinned view is left to the window's own handling,
    // which raises them once.
    system.raises.clear();
    press(view, {5, 5});
    EXPECT_EQ(system.raises, (std::vector<QString>{"front a", "key b"}));
    // Qt counts y down from the top and the window counts it up from the bottom: 116 - 5 = 111.
    EXPECT_EQ(b->initialMouseLocation, QPointF(5, 111));
}

TEST_F(WindowTest, DoubleClickOnTheTitleStripShadesAndUnshadesKeepingTheTopLeftCorner)
{
    auto w = make("main", {100, 100});
    SkinWidget* handed = nullptr;
    int handlerCalls = 0;
    // Installed after make() has already called setShaded(false), so the count covers only the two
    // mode changes below.
    w->shadeHandler = [&](SkinWidget* v) {
        handed = v;
        ++handlerCalls;
    };
    // A point 3 below the top lies in the 14-high strip. The top edge stays at 100 + 116 = 216, so
    // the shaded origin is 216 - 14 = 202.
    w->mouseDown({10, 116 - 3}, 2);
    EXPECT_TRUE(w->isShaded());
    EXPECT_EQ(w->frame(), ScreenRect(100, 202, 275, 14));
    ASSERT_NE(qobject_cast<TestShadeView*>(w->contentView()), nullptr);
    EXPECT_EQ(handed, w->contentView());
    EXPECT_EQ(w->contentView()->frame(), QRectF(0, 0, 275, 14));
    // The whole shaded window is its title strip.
    w->mouseDown({10, 0}, 2);
    EXPECT_FALSE(w->isShaded());
    EXPECT_EQ(w->frame(), ScreenRect(100, 100, 275, 116));
    ASSERT_NE(qobject_cast<TestMainView*>(w->contentView()), nullptr);
    EXPECT_EQ(handlerCalls, 2);
    // Below the strip: only raising.
    w->mouseDown({10, 50}, 2);
    EXPECT_FALSE(w->isShaded());
    EXPECT_EQ(handlerCalls, 2);
}

TEST_F(WindowTest, AWindowWithoutShadeViewOnlyRaisesOnADoubleClick)
{
    auto other = make("other", {500, 500});
    auto framed = make("framed", {100, 100}, /*hasShade=*/false);
    // The click is in the title strip, but makeShadeView() returns null for this window, so it
    // keeps its mode and height.
    framed->mouseDown({10, 110}, 2);
    EXPECT_FALSE(framed->isShaded());
    EXPECT_EQ(framed->frame().height, 116);
    EXPECT_EQ(system.raises, (std::vector<QString>{"front other", "key framed"}));
}

TEST_F(WindowTest, DoubleSizeScalesTheWindowAndShadingKeepsTheDoubledWidth)
{
    auto w = make("main", {100, 100});
    w->setDoubleSized(true);
    // The top edge stays at 216 while the height doubles, so y becomes 216 - 232 = -16.
    EXPECT_EQ(w->frame(), ScreenRect(100, 100 + 116 - 232, 550, 232));
    EXPECT_EQ(w->contentView()->scale(), 2);
    EXPECT_EQ(w->contentView()->frame(), QRectF(0, 0, 275, 116));
    // Assigning the same value again changes nothing.
    w->setDoubleSized(true);
    EXPECT_EQ(w->frame(), ScreenRect(100, -16, 550, 232));
    // The title strip is 28 high now.
    w->mouseDown({10, 232 - 20}, 2);
    ASSERT_TRUE(w->isShaded());
    EXPECT_EQ(w->frame(), ScreenRect(100, 216 - 28, 550, 28));
    EXPECT_EQ(w->contentView()->scale(), 2);
    // The view's frame stays in unscaled units; the scale of 2 makes it fill the 550 x 28 window.
    EXPECT_EQ(w->contentView()->frame(), QRectF(0, 0, 275, 14));
    w->setShaded(false);
    EXPECT_EQ(w->frame(), ScreenRect(100, -16, 550, 232));
    w->setDoubleSized(false);
    EXPECT_EQ(w->frame(), ScreenRect(100, 100, 275, 116));
    EXPECT_EQ(w->contentView()->scale(), 1);
    EXPECT_EQ(w->nonScaledFrameSize, QSizeF(275, 116));
}

TEST_F(WindowTest, DoubleSizeOnAWindowWithoutItOnlyStoresTheFlag)
{
    auto w = make("playlist", {100, 100}, true, /*doubleSize=*/false);
    // Taken after make(), so the comparison below shows that setDoubleSized() sent no frame to the
    // window system.
    const int calls = system.frameCalls;
    w->setDoubleSized(true);
    EXPECT_TRUE(w->doubleSized());
    EXPECT_EQ(w->scale(), 1);
    EXPECT_EQ(w->frame(), ScreenRect(100, 100, 275, 116));
    EXPECT_EQ(system.frameCalls, calls);
}

TEST_F(WindowTest, DockedWindowsFollowTheBottomAndRightEdges)
{
    auto main = make("main", {100, 500});
    auto eq = make("eq", {100, 384}); // docked below main
    auto pl = make("pl", {100, 268}); // docked below eq
    auto right = make("right", {375, 500}); // docked right of main
    auto corner = make("corner", {375, 384}); // only a corner on main
    auto rightOfEq = make("rightOfEq", {375, 384 - 200}); // apart
    // Shading lifts main's bottom edge from 500 to 602, and the 102 passes down the chain: eq goes
    // from 384 to 486 and pl, docked to eq, from 268 to 370. The right edge doesn't move, so
    // neither does the window beside it, and a corner contact carries nothing.
    main->setShaded(true);
    EXPECT_EQ(main->frame(), ScreenRect(100, 602, 275, 14));
    EXPECT_EQ(eq->frame().origin(), QPointF(100, 486));
    EXPECT_EQ(pl->frame().origin(), QPointF(100, 370));
    EXPECT_EQ(right->frame().origin(), QPointF(375, 500));
    EXPECT_EQ(corner->frame().origin(), QPointF(375, 384));
    main->setShaded(false);
    EXPECT_EQ(eq->frame().origin(), QPointF(100, 384));
    EXPECT_EQ(pl->frame().origin(), QPointF(100, 268));

    // Now both edges move. The bottom drops by 116, taking eq and pl down with it, and the right
    // edge goes from 375 to 650, taking the window beside it along in x only.
    main->setDoubleSized(true);
    EXPECT_EQ(main->frame(), ScreenRect(100, 384, 550, 232));
    EXPECT_EQ(eq->frame().origin(), QPointF(100, 268));
    EXPECT_EQ(pl->frame().origin(), QPointF(100, 152));
    EXPECT_EQ(right->frame().origin(), QPointF(650, 500));
    EXPECT_EQ(corner->frame().origin(), QPointF(375, 384));
    EXPECT_EQ(rightOfEq->frame().origin(), QPointF(375, 184));
    // Nothing is left half-worked.
    for (Window* w : Window::allWindows())
        EXPECT_FALSE(w->temporaryFrame) << w->objectName().toStdString();
}

TEST_F(WindowTest, HiddenWindowsAreNotDocked)
{
    auto main = make("main", {100, 500});
    auto eq = make("eq", {100, 384});
    // Hidden, eq keeps its place even though its frame meets main's bottom edge exactly; shown, it
    // would have moved up by 102.
    eq->setIsVisibleSilently(false);
    main->setShaded(true);
    EXPECT_EQ(eq->frame().origin(), QPointF(100, 384));
}

TEST_F(WindowTest, VisibilityReachesTheHandlerOnlyThroughSetIsVisible)
{
    auto w = make("eq", {0, 0});
    std::vector<bool> seen;
    // The handler receives the new visibility, so true means shown. The silent variant hides the
    // window without calling it.
    w->hiddenHandler = [&](bool v) { seen.push_back(v); };
    w->setIsVisible(false);
    w->setIsVisible(true);
    w->setIsVisibleSilently(false);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(w->isShownOnScreen());
}

TEST_F(WindowTest, KeepOnScreenMovesOnlyAWindowOnNoScreen)
{
    auto w = make("main", {2000, -500});
    w->keepOnScreen();
    // The window is moved just far enough to fit: its right edge to 1280 and its bottom to 0.
    EXPECT_EQ(w->frame().origin(), QPointF(1280 - 275, 0));
    w->setFrameOrigin({1200, 700}); // partly off, still on the screen
    w->keepOnScreen();
    EXPECT_EQ(w->frame().origin(), QPointF(1200, 700));
    // Without screens there is no place to move to, so the origin is left alone.
    system.screenList.clear();
    w->setFrameOrigin({5000, 5000});
    w->keepOnScreen();
    EXPECT_EQ(w->frame().origin(), QPointF(5000, 5000));
}

TEST_F(WindowTest, AlwaysOnTopAndTheTaskbarGoThroughTheWindowSystem)
{
    auto w = make("eq", {0, 0});
    w->setAlwaysOnTop(true);
    EXPECT_TRUE(system.onTop.count(w.get()));
    w->setAlwaysOnTop(false);
    EXPECT_FALSE(system.onTop.count(w.get()));
    // Shown for real (offscreen): the window asks to be kept off the taskbar.
    w->show();
    // showsInTaskbar() returns inTaskbar, which is false unless a test sets it.
    EXPECT_TRUE(system.skipTaskbar.count(w.get()));
    w->hide();
}

} // namespace
} // namespace kavio::test
