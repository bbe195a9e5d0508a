// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace kavio {

// Reads the window outlines of the skin's region.txt: for each window form
// a set of polygons; only the pixels inside them are shown. The skin reads
// the file once when it loads (Skin::region). Every failure (no complete
// section, counts that don't fit the points) gives none, which leaves the
// window a plain rectangle; nothing is logged. Pure.
class TransparentMapper {
public:
    enum class Region { normal, equalizer, windowshade, equalizerws };
    static QString rawValue(Region region);
    static std::optional<Region> regionNamed(const QString& lowerCaseName);

    // One complete section of the file.
    struct Values {
        Region region;
        std::vector<std::int64_t> numPoints;
        std::vector<QPointF> pointsList;
    };

    // Coordinates beyond this magnitude are clamped to it.
    static constexpr std::int64_t kMaxCoordinate = 32767;
    // A section keeps at most this many points (the rest of a longer point
    // line is ignored), and counts summing to more give none.
    static constexpr std::size_t kMaxPoints = 100000;

    // The points of a PointList value: the integers separated by any run of
    // commas and blanks (spaces, tabs), taken in pairs as x, y; a trailing
    // odd number is dropped, a pair with a piece that is no integer is
    // skipped, and at most kMaxPoints points are read. "0,0 5,0", "0,0, 5,0" and "0 0 5 0"
    // are the same two points.
    static std::vector<QPointF> pointList(QStringView text);
    // The complete sections of a region.txt text, in file order.
    static std::vector<Values> parse(const QString& text);
    // The polygons of one section; none when the points run out, a count is
    // negative or the counts add up to more than kMaxPoints.
    static std::optional<std::vector<QPolygonF>> splitPolygons(const std::vector<std::int64_t>& numPoints,
                                                               const std::vector<QPointF>& pointsList);
    // The polygons of `region` in a region.txt text.
    static std::optional<std::vector<QPolygonF>> polygons(const QString& text, Region region);
};

} // namespace kavio
