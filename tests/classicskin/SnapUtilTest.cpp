// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/SnapUtil.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kavio {

// Checks snapping and docking as plain rectangle arithmetic, without opening a window. Rectangles
// are y-up with the origin at the lower left, so a window below another has the smaller y. Tables
// of frames run through a SnapUtil with a reach of 20, and the row's text names a failing case.
// PrintTo makes failures readable; GoogleTest finds it by argument-dependent lookup, so it must
// stay in ScreenRect's namespace.
void PrintTo(const ScreenRect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace test {
namespace {

const ScreenRect kMain{0, 0, 275, 116};

struct SnapCase {
    const char* what;
    ScreenRect moving;
    ScreenRect target;
    QPointF want;
};

TEST(SnapUtilTest, SnapsAWindowToAnother)
{
    // A distance of exactly 20 still snaps between windows, and one call can settle both axes. In
    // the wider-target row the top edge, -118 + 100 = -18, goes to 0, giving y -100, and the right
    // edge, 110 + 150 = 260, goes to 275, giving x 125.
    const SnapCase cases[] = {
        {"right of the target, tops aligned", {290, 10, 275, 116}, kMain, {275, 0}},
        {"left edge exactly 20 right of the target snaps", {295, 0, 275, 116}, kMain, {275, 0}},
        {"20.5 right of the target stays", {295.5, 0, 275, 116}, kMain, {295.5, 0}},
        {"left of the target", {-290, 5, 275, 116}, kMain, {-275, 0}},
        {"below the target, left edges aligned", {12, -130, 275, 116}, kMain, {0, -116}},
        {"above the target", {-8, 126, 275, 116}, kMain, {0, 116}},
        {"below a wider target, right edges aligned", {110, -118, 150, 100}, {0, 0, 275, 116}, {125, -100}},
        {"side by side, bottoms aligned", {280, 15, 100, 50}, {0, 0, 275, 116}, {275, 0}},
        {"x ranges apart and too far: unchanged", {400, 200, 100, 100}, kMain, {400, 200}},
        {"y ranges apart: no side snapping", {280, 300, 100, 100}, kMain, {280, 300}},
        {"corner contact counts for the range test", {275 + 10, 116, 50, 50}, kMain, {275, 116}},
    };
    const SnapUtil snap{20};
    for (const SnapCase& c : cases)
        EXPECT_EQ(snap.snap(c.moving, c.target), c.want) << c.what;
}

struct ScreenCase {
    const char* what;
    ScreenRect moving;
    QPointF want;
};

TEST(SnapUtilTest, SnapsToTheVisibleScreenEdgesStrictly)
{
    // A 1000 x 700 screen whose visible part leaves out a 40-high dock at
    // the bottom and a 25-high panel at the top.
    const std::vector<ScreenInfo> screens{{{0, 0, 1000, 700}, {0, 40, 1000, 635}}};
    // Here a distance of exactly 20 does not snap. The edges are those of the visible frame, y 40
    // to 675: a top edge at 554 + 116 = 670 goes to 675, giving y 559. In the narrow row the left
    // rule alone would give x 0, the right one gives 1000 - 985 = 15.
    const ScreenCase cases[] = {
        {"19 from the left edge snaps", {19, 300, 275, 116}, {0, 300}},
        {"exactly 20 from the left edge stays", {20, 300, 275, 116}, {20, 300}},
        {"19 from the right edge snaps", {1000 - 275 - 19, 300, 275, 116}, {725, 300}},
        {"near the top of the visible area", {300, 675 - 116 - 5, 275, 116}, {300, 559}},
        {"near the bottom of the visible area", {300, 45, 275, 116}, {300, 40}},
        {"exactly 20 above the bottom stays", {300, 60, 275, 116}, {300, 60}},
        {"origin in the dock: no screen, unchanged", {5, 30, 275, 116}, {5, 30}},
        {"origin off every screen: unchanged", {-500, 300, 275, 116}, {-500, 300}},
        // Narrow frame near both edges: the right rule comes later and wins.
        {"narrow frame, the later rule wins", {10, 300, 985, 116}, {15, 300}},
    };
    const SnapUtil snap{20};
    for (const ScreenCase& c : cases)
        EXPECT_EQ(snap.snapToScreen(c.moving, screens), c.want) << c.what;
}

TEST(SnapUtilTest, UsesTheFirstScreenWhoseVisibleFrameHoldsTheOrigin)
{
    // Full and visible frames are equal here, so only the choice of screen matters. In the second
    // check the top edge, 655 + 100 = 755, is 13 short of 768, so y becomes 668.
    const std::vector<ScreenInfo> screens{
        {{0, 0, 800, 600}, {0, 0, 800, 600}},
        {{800, 0, 1024, 768}, {800, 0, 1024, 768}},
    };
    const SnapUtil snap{20};
    // On the second screen, 10 from its left edge (which is the first screen's right edge).
    EXPECT_EQ(snap.snapToScreen({810, 300, 100, 100}, screens), QPointF(800, 300));
    // The far edge of the first screen is outside it: the second screen's rules apply.
    EXPECT_EQ(snap.snapToScreen({800, 755 - 100, 100, 100}, screens), QPointF(800, 668));
    // With no screens there is nothing to snap to, and the origin comes back as given.
    EXPECT_EQ(snap.snapToScreen({100, 100, 50, 50}, {}), QPointF(100, 100));
}

TEST(SnapUtilTest, NearestScreenByCentreDistanceFirstOfEqualsWins)
{
    // The first screen's visible frame is shorter than its full one, so the tie below holds only
    // for full frames: from (800, 300) the centres (400, 300) and (1200, 300) are both 400 away,
    // while the visible centre (400, 280) would be farther.
    const std::vector<ScreenInfo> screens{
        {{0, 0, 800, 600}, {0, 0, 800, 560}},
        {{800, 0, 800, 600}, {800, 0, 800, 600}},
        {{-800, 0, 800, 600}, {-800, 0, 800, 600}},
    };
    EXPECT_EQ(SnapUtil::nearestScreen({1500, 1000, 100, 100}, screens), 1u);
    EXPECT_EQ(SnapUtil::nearestScreen({-1500, 1000, 100, 100}, screens), 2u);
    // Centre x 800 is as near to screens 0 and 1: the first listed wins.
    EXPECT_EQ(SnapUtil::nearestScreen({750, 250, 100, 100}, screens), 0u);
    const std::vector<ScreenInfo> swapped{screens[1], screens[0]};
    EXPECT_EQ(SnapUtil::nearestScreen({750, 250, 100, 100}, swapped), 0u);
    EXPECT_EQ(SnapUtil::nearestScreen({0, 0, 10, 10}, {}), std::nullopt);
}

struct ContactCase {
    const char* what;
    ScreenRect a;
    ScreenRect b;
    bool touching;
    bool dockedBelow;
    bool dockedRight;
};

TEST(SnapUtilTest, TouchingAndDockedEdges)
{
    // Touching needs edges that meet exactly, and a shared corner is enough. Docking also needs a
    // shared stretch of that edge and has a direction: the first rectangle lies below the second,
    // or to its right when the last argument is true.
    const ContactCase cases[] = {
        {"stacked exactly, same x range", {0, -116, 275, 116}, kMain, true, true, false},
        {"side by side, same y range", {275, 0, 275, 116}, kMain, true, false, true},
        {"sharing only a corner", {275, -116, 275, 116}, kMain, true, false, false},
        {"stacked, partly overlapping x", {200, -50, 275, 50}, kMain, true, true, false},
        {"above b: touching, not docked below", {0, 116, 275, 50}, kMain, true, false, false},
        {"left of b: touching, not docked right", {-100, 0, 100, 116}, kMain, true, false, false},
        {"a gap of half a point", {0, -116.5, 275, 116}, kMain, false, false, false},
        {"overlapping windows", {10, 10, 275, 116}, kMain, false, false, false},
    };
    for (const ContactCase& c : cases) {
        EXPECT_EQ(SnapUtil::isTouching(c.a, c.b), c.touching) << c.what;
        EXPECT_EQ(SnapUtil::isDocked(c.a, c.b, false), c.dockedBelow) << c.what;
        EXPECT_EQ(SnapUtil::isDocked(c.a, c.b, true), c.dockedRight) << c.what;
    }
}

TEST(SnapUtilTest, ScreenRectContainsExcludesTheMaxEdges)
{
    // Both ranges are half-open: x from 10 up to but not including 40, y from 20 up to 60.
    const ScreenRect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains(QPointF(10, 20)));
    EXPECT_TRUE(r.contains(QPointF(39.9, 59.9)));
    EXPECT_FALSE(r.contains(QPointF(40, 30)));
    EXPECT_FALSE(r.contains(QPointF(20, 60)));
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.maxY(), 60);
    // A shared edge is no intersection; a one-unit overlap is.
    EXPECT_FALSE(r.intersects({40, 20, 5, 5}));
    EXPECT_TRUE(r.intersects({39, 59, 5, 5}));
}

} // namespace
} // namespace test
} // namespace kavio
