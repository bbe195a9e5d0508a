// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWindowSystem.h"
#include "TestWindows.h"

#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerShadeView.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "classicskin/PlayerWindow.h"
#include "skin/SkinnedWindowRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kavio {
void PrintTo(const ScreenRect& r, std::ostream* os);
}

namespace kavio::test {
namespace {

constexpr double kW = 275;
constexpr double kH = 116;

class MainWindowTest : public ::testing::Test {
protected:
    // One 1280 x 800 screen with a 25-high panel at the top.
    void SetUp() override { system.screenList = {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}}; }

    template <typename W>
    void place(W& w, QPointF origin, QSizeF size = {kW, kH})
    {
        w.setContentSize(size);
        w.setFrameOrigin(origin);
        w.setShaded(false);
        w.setIsVisible(true);
    }
    std::unique_ptr<PlayerWindow> makeMain(QPointF origin)
    {
        auto w = std::make_unique<PlayerWindow>(&system);
        w->setObjectName("main");
        place(*w, origin);
        return w;
    }
    std::unique_ptr<TestWindow> make(const QString& name, QPointF origin, QSizeF size = {kW, kH})
    {
        auto w = std::make_unique<TestWindow>(name, &system);
        place(*w, origin, size);
        return w;
    }
    // A press at the main window's bottom-left corner, a drag by d, with or
    // without Shift.
    static void drag(MainWindow& main, QPointF d, bool shift = false)
    {
        const QPointF start = main.frame().origin();
        main.mouseDown({0, 0}, 1);
        main.mouseDragged(start + d, shift);
    }

    FakeWindowSystem system;
};

TEST_F(MainWindowTest, TheGroupIsEveryWindowChainedByTouchingEdgesOrCorners)
{
    auto main = makeMain({100, 400});
    auto eq = make("eq", {100, 284}); // under the main window
    auto pl = make("pl", {100, 168}); // under the equalizer
    auto corner = make("corner", {375, 516}); // only a corner on the main window
    auto gap = make("gap", {100, 168 - kH - 1}); // one point under the playlist
    auto hidden = make("hidden", {375, 400}); // right of the main window, hidden
    auto beyond = make("beyond", {375 + kW, 516}); // touches only the corner window
    hidden->setIsVisibleSilently(false);

    drag(*main, {50, 30});
    ASSERT_EQ(main->attachedWindows.size(), 4u);
    // Direct neighbours first, then each further pass.
    EXPECT_EQ(main->attachedWindows[0], eq.get());
    EXPECT_EQ(main->attachedWindows[1], corner.get());
    EXPECT_EQ(main->attachedWindows[2], pl.get());
    EXPECT_EQ(main->attachedWindows[3], beyond.get());

    EXPECT_EQ(main->frame().origin(), QPointF(150, 430));
    EXPECT_EQ(eq->frame().origin(), QPointF(150, 314));
    EXPECT_EQ(pl->frame().origin(), QPointF(150, 198));
    EXPECT_EQ(corner->frame().origin(), QPointF(425, 546));
    EXPECT_EQ(beyond->frame().origin(), QPointF(425 + kW, 546));
    EXPECT_EQ(gap->frame().origin(), QPointF(100, 168 - kH - 1));
    EXPECT_EQ(hidden->frame().origin(), QPointF(375, 400));

    main->mouseUp();
    EXPECT_TRUE(main->attachedWindows.empty());
    for (Window* w : Window::allWindows())
        EXPECT_FALSE(w->temporaryFrame) << w->objectName().toStdString();
}

TEST_F(MainWindowTest, TheGroupIsFixedAtThePress)
{
    auto main = makeMain({100, 500});
    auto pl = make("pl", {100, 384});
    auto later = make("later", {700, 500});
    main->mouseDown({0, 0}, 1);
    // The group snaps against the other window (10 to the right) but it
    // doesn't join during this drag.
    main->mouseDragged({415, 500}, false);
    EXPECT_EQ(main->frame().origin(), QPointF(425, 500));
    main->mouseDragged({400, 450}, false);
    EXPECT_EQ(main->frame().origin(), QPointF(400, 450));
    EXPECT_EQ(pl->frame().origin(), QPointF(400, 334));
    EXPECT_EQ(later->frame().origin(), QPointF(700, 500));
    main->mouseUp();
    // Touching it now: the next press takes it along.
    later->setFrameOrigin({675, 450});
    drag(*main, {-100, 0});
    EXPECT_EQ(later->frame().origin(), QPointF(575, 450));
    EXPECT_EQ(pl->frame().origin(), QPointF(300, 334));
}

TEST_F(MainWindowTest, ShiftMovesTheMainWindowAlone)
{
    auto main = makeMain({100, 500});
    auto eq = make("eq", {100, 384});
    drag(*main, {50, 30}, /*shift=*/true);
    EXPECT_EQ(main->frame().origin(), QPointF(150, 530));
    EXPECT_EQ(eq->frame().origin(), QPointF(100, 384));
}

struct GroupSnapCase {
    const char* name;
    QPointF memberOrigin; // a group member, docked under or beside the main window at (100, 500)
    std::optional<QPointF> outsideOrigin;
    QPointF dragBy;
    QPointF mainAfter;
    QPointF memberAfter;
};

class MainWindowGroupSnap : public MainWindowTest, public ::testing::WithParamInterface<GroupSnapCase> { };

TEST_P(MainWindowGroupSnap, TheWholeGroupTakesTheCorrectionOfAnyMember)
{
    const GroupSnapCase& c = GetParam();
    auto main = makeMain({100, 500});
    auto member = make("member", c.memberOrigin);
    std::unique_ptr<TestWindow> outside;
    if (c.outsideOrigin)
        outside = make("outside", *c.outsideOrigin);
    drag(*main, c.dragBy);
    EXPECT_EQ(main->frame().origin(), c.mainAfter);
    EXPECT_EQ(member->frame().origin(), c.memberAfter);
    if (outside) {
        EXPECT_EQ(outside->frame().origin(), *c.outsideOrigin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowGroupSnap,
    ::testing::Values(
        // The playlist under the main window sticks out 50 to the left: at
        // 12 from the screen's left edge it snaps there, and the main window
        // shifts with it.
        GroupSnapCase{"memberToLeftScreenEdge", {50, 384}, std::nullopt, {-38, 0}, {50, 500}, {0, 384}},
        // A window left of the main window snaps to the screen edge.
        GroupSnapCase{"besideToLeftScreenEdge", {-175, 500}, std::nullopt, {185, 0}, {275, 500}, {0, 500}},
        // The playlist comes 15 short of a window outside the group: the
        // group moves the 15 with it.
        GroupSnapCase{"memberToOutsideWindow", {100, 384}, QPointF{700, 100}, {310, -250}, {425, 250}, {425, 134}},
        // Far from everything: no correction.
        GroupSnapCase{"noSnap", {100, 384}, QPointF{900, 100}, {100, -100}, {200, 400}, {200, 284}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TheMainWindowSnapsToEveryOutsideWindowInTurn)
{
    auto main = makeMain({100, 100});
    auto right = make("right", {685, 300}); // 10 right of the main window at (400, 300)
    auto above = make("above", {410, 426}); // 10 above it once it moved beside `right`
    main->mouseDown({0, 0}, 1);
    main->mouseDragged({400, 300}, false);
    EXPECT_EQ(main->frame().origin(), QPointF(410, 310));
    EXPECT_TRUE(main->attachedWindows.empty());
}

TEST_F(MainWindowTest, AtTheTopOfTheVisibleAreaTheGroupMovesDownAndSidewaysButNotUp)
{
    auto main = makeMain({100, 775 - 2 * kH});
    auto top = make("top", {100, 775 - kH}); // on the main window, its top on the panel's edge
    const double y0 = main->frame().y;
    main->mouseDown({0, 0}, 1);
    struct Step {
        QPointF pointer;
        QPointF mainAfter;
    };
    const Step steps[] = {
        {{100, y0 + 10}, {100, y0}}, // up: refused
        {{160, y0 + 10}, {160, y0}}, // sideways and up: only sideways
        {{160, y0 - 40}, {160, y0 - 40}}, // down: free
    };
    for (const Step& s : steps) {
        main->mouseDragged(s.pointer, false);
        EXPECT_EQ(main->frame().origin(), s.mainAfter) << s.pointer.x() << "," << s.pointer.y();
        EXPECT_EQ(top->frame().origin(), s.mainAfter + QPointF(0, kH));
    }
}

TEST_F(MainWindowTest, ADoubleClickShadingTheWindowTakesNoGroupAlong)
{
    auto main = makeMain({100, 500});
    auto eq = make("eq", {100, 384});
    main->mouseDown({10, kH - 3}, 2);
    ASSERT_TRUE(main->isShaded());
    // The equalizer followed the bottom edge up by the shade change.
    EXPECT_EQ(eq->frame().origin(), QPointF(100, 602 - kH));
    main->mouseUp();
    main->setShaded(false);
    EXPECT_EQ(eq->frame().origin(), QPointF(100, 384));
}

// The concrete windows: identifiers, views, double size, registry.
TEST_F(MainWindowTest, PlayerAndEqualizerWindowsShowTheirViewsAndDouble)
{
    auto player = makeMain({100, 500});
    EqualizerWindow eq(&system);
    place(eq, {100, 384});

    EXPECT_EQ(player->windowIdentifier(), "BB22BA94-050A-4277-B177-611C558CD661");
    EXPECT_EQ(eq.windowIdentifier(), "75079FAA-82FD-4014-AB89-46F808BE6DBA");
    EXPECT_TRUE(player->showsInTaskbar());
    EXPECT_FALSE(eq.showsInTaskbar());
    EXPECT_EQ(SkinnedWindowRegistry::instance().mainWindow(), player.get());
    EXPECT_FALSE(SkinnedWindowRegistry::instance().isMain(&eq));

    EXPECT_NE(qobject_cast<PlayerNormalView*>(player->contentView()), nullptr);
    EXPECT_NE(qobject_cast<EqualizerNormalView*>(eq.contentView()), nullptr);
    // Each mode change builds a fresh view.
    SkinWidget* before = eq.contentView();
    eq.setShaded(true);
    EXPECT_NE(qobject_cast<EqualizerShadeView*>(eq.contentView()), nullptr);
    eq.setShaded(false);
    EXPECT_NE(eq.contentView(), before);
    player->setShaded(true);
    EXPECT_NE(qobject_cast<PlayerShadeView*>(player->contentView()), nullptr);
    player->setShaded(false);

    // Doubling the main window pushes the docked equalizer down; doubling
    // the equalizer as well keeps them docked.
    player->setDoubleSized(true);
    eq.setDoubleSized(true);
    EXPECT_EQ(player->frame(), ScreenRect(100, 616 - 2 * kH, 2 * kW, 2 * kH));
    EXPECT_EQ(eq.frame(), ScreenRect(100, 616 - 4 * kH, 2 * kW, 2 * kH));
    EXPECT_EQ(player->contentView()->scale(), 2);
    EXPECT_EQ(eq.contentView()->scale(), 2);
}

TEST_F(MainWindowTest, TheRegistryListsSkinnedWindowsInCreationOrderUntilTheyGo)
{
    auto player = makeMain({0, 0});
    auto a = make("a", {300, 0});
    auto b = make("b", {600, 0});
    EXPECT_EQ(SkinnedWindowRegistry::instance().windows(), (std::vector<QWidget*>{player.get(), a.get(), b.get()}));
    a.reset();
    EXPECT_EQ(Window::allWindows(), (std::vector<Window*>{player.get(), b.get()}));
    EXPECT_EQ(SkinnedWindowRegistry::instance().windows(), (std::vector<QWidget*>{player.get(), b.get()}));
}

} // namespace
} // namespace kavio::test
