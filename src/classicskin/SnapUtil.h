// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ScreenRect.h"

#include <QPointF>

#include <cstddef>
#include <optional>
#include <vector>

namespace kavio {

// The geometry behind snapping and docking of the skinned windows: a moving
// frame snapped to another window or to its screen's edges, the nearest
// screen, and the two edge-contact tests. Pure functions over the y-up
// screen frame (ScreenRect); they change nothing, callers apply the results.
struct SnapUtil {
    // The snapping distance, inclusive between windows, exclusive at the
    // screen edges.
    double snapLength = 20;

    // The new origin of `frame` when it is dragged near `target`: edges within
    // snapLength meet, then windows that touch side by side align their tops
    // or bottoms and stacked ones their left or right edges.
    QPointF snap(const ScreenRect& frame, const ScreenRect& target) const;

    // The new origin of `frame` after snapping to the visible area of the first
    // screen whose visible frame contains its origin; unchanged when none does.
    QPointF snapToScreen(const ScreenRect& frame, const std::vector<ScreenInfo>& screens) const;

    // The index of the screen whose frame centre is nearest (by x plus y
    // distance) to the centre of `rect`; the first of equally near screens
    // wins; none without screens.
    static std::optional<std::size_t> nearestScreen(const ScreenRect& rect, const std::vector<ScreenInfo>& screens);

    // Edges meet exactly and the other ranges intersect, ends included (a
    // shared corner counts): the test that groups windows together.
    static bool isTouching(const ScreenRect& a, const ScreenRect& b);

    // a is docked to the right of b (horizontal) or below b: the edges meet
    // exactly and the other ranges overlap by more than a point.
    static bool isDocked(const ScreenRect& a, const ScreenRect& b, bool horizontal);
};

} // namespace kavio
