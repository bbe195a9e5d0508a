// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/SnapUtil.h"

#include <cmath>
#include <limits>

namespace kavio {

namespace {

// Compares the edges of y-up rectangles, where minY is the bottom and maxY the top, to place a
// dragged window and to tell which windows are in contact. The interval helpers come in closed and
// overlapping forms because a shared corner is enough for snapping and touching but not for
// docking. Contact is tested with exact equality, so it relies on snap having put one edge right
// on the other.
bool inClosed(double v, double lo, double hi) { return v >= lo && v <= hi; }

// [a1, a2] and [b1, b2] meet, ends included.
bool closedIntersect(double a1, double a2, double b1, double b2)
{
    return inClosed(b1, a1, a2) || inClosed(a1, b1, b2) || inClosed(b2, a1, a2) || inClosed(a2, b1, b2);
}

// [a1, a2] and [b1, b2] share more than an end point.
bool positiveOverlap(double a1, double a2, double b1, double b2)
{
    // With [0, 10] and [10, 20] all four tests fail; with [0, 10] and [9, 20] the second holds,
    // since 10 > 9 and 10 <= 20.
    return (a1 >= b1 && a1 < b2) || (a2 > b1 && a2 <= b2) || (b1 >= a1 && b1 < a2) || (b2 > a1 && b2 <= a2);
}

bool within(double p, double q, double length) { return std::abs(p - q) <= length; }

// With an edge at 1920 and a length of 20, 1901 is near and 1900 is not.
bool strictlyNear(double p, double edge, double length) { return edge - length < p && p < edge + length; }

} // namespace

QPointF SnapUtil::snap(const ScreenRect& frame, const ScreenRect& target) const
{
    const double l = snapLength;
    ScreenRect m = frame;
    const ScreenRect& t = target;

    // Top or bottom edges meet.
    if (closedIntersect(m.minX(), m.maxX(), t.minX(), t.maxX())) {
        if (within(m.maxY(), t.minY(), l))
            m.y = t.minY() - m.height;
        else if (within(m.minY(), t.maxY(), l))
            m.y = t.maxY();
    }
    // Left or right edges meet.
    if (closedIntersect(m.minY(), m.maxY(), t.minY(), t.maxY())) {
        // This step sees the y just set, so a frame snapped above or below the target can still
        // meet its side at a corner.
        if (within(m.maxX(), t.minX(), l))
            m.x = t.minX() - m.width;
        else if (within(m.minX(), t.maxX(), l))
            m.x = t.maxX();
    }
    // Side by side: align tops, else bottoms.
    if (m.maxX() == t.minX() || m.minX() == t.maxX()) {
        if (within(m.maxY(), t.maxY(), l))
            m.y = t.maxY() - m.height;
        else if (within(m.minY(), t.minY(), l))
            m.y = t.minY();
    }
    // Stacked: align left edges, else right edges.
    if (m.minY() == t.maxY() || m.maxY() == t.minY()) {
        // For a frame at x 8 with its bottom at 115, over a target at x 0 with its top at 100, the
        // first step sets y to 100; the edges now match, and the 8 left over is within 20, so x
        // becomes 0.
        if (within(m.minX(), t.minX(), l))
            m.x = t.minX();
        else if (within(m.maxX(), t.maxX(), l))
            m.x = t.maxX() - m.width;
    }
    return m.origin();
}

QPointF SnapUtil::snapToScreen(const ScreenRect& frame, const std::vector<ScreenInfo>& screens) const
{
    const ScreenInfo* screen = nullptr;
    for (const ScreenInfo& s : screens) {
        // The origin is the bottom-left corner, so a frame with that corner outside every visible
        // area isn't snapped, even if the rest of it is on a screen.
        if (s.visibleFrame.contains(frame.origin())) {
            screen = &s;
            break;
        }
    }
    if (!screen)
        return frame.origin();
    const double l = snapLength;
    const ScreenRect& v = screen->visibleFrame;
    ScreenRect m = frame;
    // For a frame narrower than the snap zone the later rule wins.
    if (strictlyNear(m.minX(), v.minX(), l))
        m.x = v.minX();
    if (strictlyNear(m.maxX(), v.maxX(), l))
        m.x = v.maxX() - m.width;
    if (strictlyNear(m.maxY(), v.maxY(), l))
        m.y = v.maxY() - m.height;
    // Runs after the top rule, so the bottom edge wins when both apply.
    if (strictlyNear(m.minY(), v.minY(), l))
        m.y = v.minY();
    return m.origin();
}

std::optional<std::size_t> SnapUtil::nearestScreen(const ScreenRect& rect, const std::vector<ScreenInfo>& screens)
{
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenRect& f = screens[i].frame;
        const double distance = std::abs(rect.midX() - f.midX()) + std::abs(rect.midY() - f.midY());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool SnapUtil::isTouching(const ScreenRect& a, const ScreenRect& b)
{
    const bool stacked = (b.minY() == a.maxY() || b.maxY() == a.minY()) &&
                         closedIntersect(a.minX(), a.maxX(), b.minX(), b.maxX());
    const bool sideBySide = (a.maxX() == b.minX() || a.minX() == b.maxX()) &&
                            closedIntersect(a.minY(), a.maxY(), b.minY(), b.maxY());
    return stacked || sideBySide;
}

bool SnapUtil::isDocked(const ScreenRect& a, const ScreenRect& b, bool horizontal)
{
    // The order of the arguments matters: a is the window that hangs on b, and moveDockedWindows
    // builds its chains from this.
    if (horizontal)
        return a.minX() == b.maxX() && positiveOverlap(a.minY(), a.maxY(), b.minY(), b.maxY());
    return a.maxY() == b.minY() && positiveOverlap(a.minX(), a.maxX(), b.minX(), b.maxX());
}

} // namespace kavio
