// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLDateText.h"
#include "medialibrary/MLIdList.h"
#include "medialibrary/MLSortType.h"

#include <gtest/gtest.h>

namespace kavio {
namespace {

// Checks text conversions by round trip and by refusal. A date must have the exact form and name a
// real moment, and formatting it gives the same text back. Sort types go to their raw names and
// return, and id lists become compact JSON. The tests share no state.
TEST(MLDateText, ParsesOnlyTheLibraryForm)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The calendar counts as well as the shape: 2024-02-29 exists and passes, while 2023-02-29 has
    // the same shape and is refused.
    const Case cases[] = {
        {"2024-02-29 23:59:59", true},         {"1970-01-01 00:00:00", true},
        {"2023-02-29 10:00:00", false},        {"2024-13-01 10:00:00", false},
        {"2024-01-01 24:00:00", false},        {"2024-01-01 10:60:00", false},
        {"2024-01-01T10:00:00", false},        {"2024-01-01 10:00", false},
        {"2024-01-01 10:00:00.5", false},      {"", false},
        {"yyyy-MM-dd HH:mm:ss", false},        {"+024-01-01 10:00:00", false},
        {"2024-01-01 10:00:0\xD9\xA3", false}, // an Arabic-Indic digit is no digit here
    };
    for (const Case& c : cases) {
        const auto parsed = MLDateText::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(MLDateText::format(*parsed), QString::fromUtf8(c.text));
        }
    }
    const auto parsed = MLDateText::parse(u"2021-06-15 08:30:05");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(parsed->date(), QDate(2021, 6, 15));
    EXPECT_EQ(parsed->time(), QTime(8, 30, 5));
}

TEST(MLSortType, RawValuesRoundTrip)
{
    EXPECT_EQ(allMLSortTypes.size(), 20u);
    for (MLSortType type : allMLSortTypes)
        EXPECT_EQ(mlSortTypeFromRaw(QString::fromLatin1(rawValue(type))), type);
    EXPECT_STREQ(rawValue(MLSortType::mediaType), "mediaType");
    EXPECT_STREQ(rawValue(MLSortType::lastPlayed), "lastPlayed");
    // Raw names match exactly, case and spaces included, so no other text turns into a sort type.
    for (const char* text : {"", "Title", "title ", "t.title", "title; DROP TABLE tracks"})
        EXPECT_FALSE(mlSortTypeFromRaw(QString::fromLatin1(text))) << text;
}

TEST(MLIdList, IsAJsonArray)
{
    EXPECT_EQ(idListJson({}), "[]");
    EXPECT_EQ(idListJson({5}), "[5]");
    // The last id is the largest signed 64-bit value; passing it through a double would change its
    // digits.
    EXPECT_EQ(idListJson({5, -9, 9223372036854775807}), "[5,-9,9223372036854775807]");
}

} // namespace
} // namespace kavio
