// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/TransparentMapper.h"

#include "foundation/DecimalNumber.h"
#include "skin/SkinTextLines.h"

#include <algorithm>

namespace kavio {

namespace {

// Reads polygons for named regions from a sectioned text. parse collects each section's counts and
// points, and splitPolygons then uses the counts to cut the flat point list into polygons.
// Malformed numbers are skipped while reading, but counts that don't fit the points make the whole
// split fail. Sizes are checked before points are copied.
constexpr Qt::CaseSensitivity kExact = Qt::CaseSensitive;

// Splits at every occurrence of one character, keeping empty pieces.
std::vector<QStringView> splitAt(QStringView text, QChar separator)
{
    std::vector<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            pieces.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last separator is added even when empty, so an empty text gives one empty
    // piece.
    pieces.push_back(text.mid(start));
    return pieces;
}

// The section being read. The optionals tell a missing line from one that is present but empty.
struct Pending {
    std::optional<QString> name;
    std::optional<std::vector<std::int64_t>> counts;
    std::optional<std::vector<QPointF>> points;
};

// Passes a section on only when it has a known name, in whatever case, and both lists. The reset
// happens either way, so nothing leaks into the next section.
void close(Pending& pending, std::vector<TransparentMapper::Values>& out)
{
    if (pending.name && pending.counts && pending.points) {
        if (const auto region = TransparentMapper::regionNamed(pending.name->toLower()))
            out.push_back({*region, std::move(*pending.counts), std::move(*pending.points)});
    }
    pending = Pending{};
}

double clampCoordinate(std::int64_t v)
{
    // Clamped while still an integer, so the conversion to double is exact for a bound of this
    // kind.
    return double(std::clamp<std::int64_t>(v, -TransparentMapper::kMaxCoordinate, TransparentMapper::kMaxCoordinate));
}

bool isPointSeparator(QChar c) { return c == u',' || c == u' ' || c == u'\t'; }

} // namespace

QString TransparentMapper::rawValue(Region region)
{
    switch (region) {
    case Region::normal:
        return QStringLiteral("normal");
    case Region::equalizer:
        return QStringLiteral("equalizer");
    case Region::windowshade:
        return QStringLiteral("windowshade");
    case Region::equalizerws:
        return QStringLiteral("equalizerws");
    }
    return {};
}

std::optional<TransparentMapper::Region> TransparentMapper::regionNamed(const QString& lowerCaseName)
{
    for (Region r : {Region::normal, Region::equalizer, Region::windowshade, Region::equalizerws})
        if (rawValue(r) == lowerCaseName)
            return r;
    return std::nullopt;
}

// Commas, spaces and tabs count alike, and pieces pair up purely by order: "0,0 275,0" gives (0,
// 0) and (275, 0). A last piece without a partner is dropped.
std::vector<QPointF> TransparentMapper::pointList(QStringView text)
{
    std::vector<QPointF> points;
    // The first piece of the pair being read, and its number when it is one.
    bool havePiece = false;
    bool pieceIsNumber = false;
    std::int64_t x = 0;
    qsizetype i = 0;
    while (i < text.size() && points.size() < kMaxPoints) {
        while (i < text.size() && isPointSeparator(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isPointSeparator(text[i]))
            ++i;
        // Only separators were left, so the list is done.
        if (start == i)
            break;
        const std::optional<std::int64_t> n = DecimalNumber::parse(text.mid(start, i - start));
        if (!havePiece) {
            havePiece = true;
            pieceIsNumber = n.has_value();
            // The 0 is a placeholder; pieceIsNumber keeps it from becoming a coordinate.
            x = n.value_or(0);
            continue;
        }
        // A bad piece costs its whole pair but still takes its place, so later pairs stay aligned:
        // "5,x 7,8" gives only (7, 8).
        if (pieceIsNumber && n)
            points.emplace_back(clampCoordinate(x), clampCoordinate(*n));
        havePiece = false;
    }
    return points;
}

std::vector<TransparentMapper::Values> TransparentMapper::parse(const QString& text)
{
    static const QString kCount = QStringLiteral("NumPoints=");
    static const QString kPoints = QStringLiteral("PointList=");
    std::vector<Values> out;
    Pending pending;
    for (QStringView line : SkinTextLines::split(text)) {
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            // A header ends the section before it. Lines ahead of the first header have no name
            // and are dropped here.
            close(pending, out);
            pending.name = line.mid(1, line.size() - 2).toString();
        } else if (line.startsWith(kCount, kExact)) {
            std::vector<std::int64_t> counts;
            // Pieces that aren't numbers are left out, so "4,,5" gives the counts 4 and 5.
            for (QStringView piece : splitAt(line.mid(kCount.size()), u','))
                if (const auto n = DecimalNumber::parse(piece))
                    counts.push_back(*n);
            // A repeated line in the same section replaces the earlier one, as it does for the
            // points below.
            pending.counts = std::move(counts);
        } else if (line.startsWith(kPoints, kExact)) {
            pending.points = pointList(line.mid(kPoints.size()));
        }
    }
    // No header follows the last section, so it has to be closed here.
    close(pending, out);
    return out;
}

// Counts 4 and 3 with seven points give polygons of points 0-3 and 4-6. Points left over are
// ignored, and an empty count list gives an empty result rather than none.
std::optional<std::vector<QPolygonF>> TransparentMapper::splitPolygons(const std::vector<std::int64_t>& numPoints,
                                                                       const std::vector<QPointF>& pointsList)
{
    // The running sum never exceeds kMaxPoints, so it can't overflow.
    const std::size_t available = std::min(pointsList.size(), kMaxPoints);
    std::vector<QPolygonF> polygons;
    std::size_t start = 0;
    for (std::int64_t n : numPoints) {
        // The sign is tested first, because a negative count would turn into a huge unsigned one.
        // start never passes available, so the subtraction can't wrap.
        if (n < 0 || std::uint64_t(n) > available - start)
            return std::nullopt;
        const std::size_t end = start + std::size_t(n);
        QPolygonF polygon;
        polygon.reserve(qsizetype(n));
        for (std::size_t i = start; i < end; ++i)
            polygon.append(pointsList[i]);
        polygons.push_back(std::move(polygon));
        start = end;
    }
    return polygons;
}

std::optional<std::vector<QPolygonF>> TransparentMapper::polygons(const QString& text, Region region)
{
    // The first section for the region decides, even when its split fails; later ones of the same
    // name aren't tried.
    for (const Values& section : parse(text))
        if (section.region == region)
            return splitPolygons(section.numPoints, section.pointsList);
    return std::nullopt;
}

} // namespace kavio
