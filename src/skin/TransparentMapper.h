#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kavio {

// Reads the window outlines of the skin's region.txt: for each window form
// a set of polygons; only the pixels inside them are shown. Nothing is
// cached: each request reads the file again. Every failure (no file, an
// unreadable one, no complete section, counts that don't fit the points)
// gives none, which leaves the window a plain rectangle; nothing is logged.
// Main thread for polygons(); parse and splitPolygons are pure.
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

    std::optional<std::vector<QPolygonF>> polygons(Region region) const;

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
