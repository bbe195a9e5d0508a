// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QSizeF>

namespace kavio {

// A rectangle in the screen frame the window geometry works in: origin at the
// bottom-left corner of the primary screen, y growing upward, the origin of a
// rectangle being its bottom-left corner. maxX is x + width (never Qt's
// off-by-one right()). Pure value.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr ScreenRect() = default;
    constexpr ScreenRect(double x_, double y_, double w, double h)
        : x(x_)
        , y(y_)
        , width(w)
        , height(h)
    {
    }
    ScreenRect(const QPointF& origin, const QSizeF& size)
        : x(origin.x())
        , y(origin.y())
        , width(size.width())
        , height(size.height())
    {
    }

    constexpr double minX() const { return x; }
    constexpr double maxX() const { return x + width; }
    constexpr double minY() const { return y; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }

    QPointF origin() const { return {x, y}; }
    void setOrigin(const QPointF& p)
    {
        x = p.x();
        y = p.y();
    }
    QSizeF size() const { return {width, height}; }
    void setSize(const QSizeF& s)
    {
        width = s.width();
        height = s.height();
    }

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    // The max edges belong to the neighbour: a point on them is outside.
    constexpr bool contains(double px, double py) const
    {
        return px >= minX() && px < maxX() && py >= minY() && py < maxY();
    }
    bool contains(const QPointF& p) const { return contains(p.x(), p.y()); }
    // True when the two share an area (touching edges don't count).
    constexpr bool intersects(const ScreenRect& o) const
    {
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() &&
               o.minY() < maxY();
    }

    friend constexpr bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// One screen: its whole frame and the part windows may use (without panels
// and docks), both in the screen frame.
struct ScreenInfo {
    ScreenRect frame;
    ScreenRect visibleFrame;
};

} // namespace kavio
