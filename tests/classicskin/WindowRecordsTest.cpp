// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/WindowRecords.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavio {
namespace {

using R = WindowRecords;

// Rows are 116 apart, counted down from the height: 760 - 29 = 731, then 615, 499 and 383. The
// area's y of 40 is not added, but its x of 10 is, so the left column lies at 10 + 26 = 36. The
// player and equalizer records carry no size.
TEST(WindowRecordsTest, FirstRunStacksTheWindowsDownTheLeftEdge)
{
    // A visible area that starts 40 up (a bottom panel) and is 760 high:
    // x is offset by the area, the rows are counted from its height alone.
    const ScreenRect visible(10, 40, 1280, 760);
    const std::vector<std::tuple<QString, QPointF, std::optional<QSizeF>>> cases{
        {R::mainId, {36, 731}, std::nullopt},
        {R::equalizerId, {36, 615}, std::nullopt},
        {R::playlistId, {36, 499}, QSizeF(275, 116)},
        {R::albumArtId, {36, 383}, QSizeF(275, 116)},
        {R::mediaLibraryId, {301, 731}, QSizeF(500, 348)},
    };
    for (const auto& [uuid, origin, size] : cases) {
        const auto record = R::defaultRecord(uuid, visible);
        ASSERT_TRUE(record) << uuid.toStdString();
        EXPECT_EQ(record->uuid, uuid);
        EXPECT_EQ(record->origin, origin) << uuid.toStdString();
        EXPECT_EQ(record->size, size) << uuid.toStdString();
        EXPECT_TRUE(record->isVisible);
        EXPECT_FALSE(record->shaded);
    }
    // An unknown id gives an empty result, so callers have to test it before use.
    EXPECT_FALSE(R::defaultRecord("not a window", visible));
    // Without a screen the rows lie at or below 0.
    EXPECT_EQ(R::defaultRecord(R::mainId, ScreenRect())->origin, QPointF(26, -29));
}

TEST(WindowRecordsTest, FindTakesTheFirstExactMatch)
{
    // The lower-cased id comes first to show that the comparison is case-sensitive. Of the two
    // exact duplicates the earlier one wins, so the order of the saved list matters.
    std::vector<ClassicSkinWindowConfig> records(3);
    records[0].uuid = R::playlistId.toLower();
    records[1].uuid = R::playlistId;
    records[1].origin = {1, 2};
    records[2].uuid = R::playlistId;
    records[2].origin = {3, 4};
    EXPECT_EQ(R::find(records, R::playlistId)->origin, QPointF(1, 2));
    EXPECT_FALSE(R::find(records, R::mainId));
}

TEST(WindowRecordsTest, SavedRecordsAreClampedBeforeUse)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QSizeF minimum(275, 116);
    const QPointF fallback(26, 700);
    struct Case {
        QPointF origin;
        std::optional<QSizeF> size;
        QPointF expectedOrigin;
        std::optional<QSizeF> expectedSize;
    };
    // Finite sizes are limited per side, from the minimum up to 16384: (-400, 1e9) becomes (275,
    // 16384). A size with a side that is not finite is dropped whole. An origin with such a
    // coordinate is replaced whole by the fallback, even if the other is usable, while a finite
    // one far off the screen is kept.
    const std::vector<Case> cases{
        {{100, 200}, QSizeF(400, 232), {100, 200}, QSizeF(400, 232)},
        {{-50, -3000}, std::nullopt, {-50, -3000}, std::nullopt},
        {{100, 200}, QSizeF(10, 5), {100, 200}, minimum},
        {{100, 200}, QSizeF(-400, 1e9), {100, 200}, QSizeF(275, 16384)},
        {{100, 200}, QSizeF(1e12, 300), {100, 200}, QSizeF(16384, 300)},
        {{nan, 200}, QSizeF(300, 300), fallback, QSizeF(300, 300)},
        {{100, inf}, QSizeF(300, 300), fallback, QSizeF(300, 300)},
        {{100, 200}, QSizeF(nan, 300), {100, 200}, std::nullopt},
        {{100, 200}, QSizeF(300, -inf), {100, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        ClassicSkinWindowConfig record;
        record.uuid = R::playlistId;
        record.origin = c.origin;
        record.size = c.size;
        // Set so that the checks below notice if clamping loses fields it has no reason to change.
        record.shaded = true;
        const ClassicSkinWindowConfig out = R::clamped(record, minimum, fallback);
        EXPECT_EQ(out.origin, c.expectedOrigin);
        EXPECT_EQ(out.size, c.expectedSize);
        EXPECT_TRUE(out.shaded);
        EXPECT_EQ(out.uuid, R::playlistId);
    }
}

} // namespace
} // namespace kavio
