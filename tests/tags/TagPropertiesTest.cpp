// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagProperties.h"

#include <gtest/gtest.h>

#include <climits>

namespace kavio {
namespace {

// Checks the conversion of tag values between a TagLib property map and a TagLibItem, in both
// directions. The tests build a map by hand, run one TagProperties call and compare the item or
// the map with the expected text. The reading tests fix how loose text becomes numbers, the
// writing test fixes the text that goes back, and the merge tests combine the two: read an item
// from a map, edit it, and put it back without disturbing what was not edited.
TagLib::PropertyMap mapOf(std::initializer_list<std::pair<const char*, TagLib::StringList>> entries)
{
    TagLib::PropertyMap map;
    // replace sets the whole list for a key, so if a key is given twice the later entry wins.
    for (const auto& [key, values] : entries)
        map.replace(key, values);
    return map;
}

// The encoding is named because TagLib reads a plain char pointer as Latin-1, which would garble
// the non-ASCII album text below.
TagLib::StringList one(const char* utf8) { return TagLib::StringList(TagLib::String(utf8, TagLib::String::UTF8)); }

// Leading white space and one sign are accepted, then digits count up to the first other
// character: "120.7" stops at the point and gives 120. Text with no leading number gives 0, and a
// number too large for an int stops at INT_MAX or INT_MIN instead of wrapping.
TEST(TagProperties, IntValueOfTextFollowsThePlatformRule)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {" 7", 7},
        {"\t\n 9x", 9},
        {"+5", 5},
        {"-3", -3},
        {"120.7", 120},
        {"A1", 0},
        {"", 0},
        {"-", 0},
        {"0", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagProperties::intValueOfText(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(TagProperties, TrackAndDiscNumbersSplitAtTheSlash)
{
    // A number of 0 reads as not set, so "0/12" gives only the total. A second slash drops the
    // total but keeps the number: "3/12/1" gives 3 alone. Spaces around the slash do no harm, as
    // "2 / 9" shows.
    struct Case {
        const char* text;
        std::optional<int> number;
        std::optional<int> total;
    } cases[] = {
        {"3/12", 3, 12},
        {"3", 3, std::nullopt},
        {"0/12", std::nullopt, 12},
        {"/12", std::nullopt, 12},
        {"3/12/1", 3, std::nullopt},
        {" 7", 7, std::nullopt},
        {"A1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"4/", 4, std::nullopt},
        {"2 / 9", 2, 9},
    };
    for (const auto& c : cases) {
        TagLibItem item;
        // Both keys get the same text, so one expected pair checks the track and the disc fields,
        // and a mix-up of number and total shows in either.
        TagProperties::getTracksAndDisksNumber(mapOf({{"TRACKNUMBER", one(c.text)}, {"DISCNUMBER", one(c.text)}}),
                                               item);
        EXPECT_EQ(item.trackNumber, c.number) << c.text;
        EXPECT_EQ(item.totalTracksNumber, c.total) << c.text;
        EXPECT_EQ(item.discNumber, c.number) << c.text;
        EXPECT_EQ(item.totalDiscsNumber, c.total) << c.text;
    }
    TagLibItem none;
    TagProperties::getTracksAndDisksNumber(TagLib::PropertyMap(), none);
    // An optional holding 0 would count as true here, so this also rules out zeros standing in for
    // missing keys.
    EXPECT_FALSE(none.trackNumber || none.totalTracksNumber || none.discNumber || none.totalDiscsNumber);
}

TEST(TagProperties, TextAndNumberReads)
{
    // Several values under one key read as one text joined by a space, here "A B".
    TagLib::StringList two;
    two.append("A");
    two.append("B");
    const auto map = mapOf({{"ARTIST", two},
                            {"TITLE", TagLib::StringList()},
                            {"ALBUM", one("Ünïcødé ✓")},
                            {"BPM", one("120.7")},
                            {"COMMENT", one("0")},
                            {"GENRE", one("abc")}});
    EXPECT_EQ(TagProperties::stringFromPropertyMap(map, "ARTIST"), QStringLiteral("A B"));
    EXPECT_EQ(TagProperties::stringFromPropertyMap(map, "TITLE"), QString());
    // A key with an empty list is present but empty, which is different from a missing key such as
    // DATE, where no value comes back.
    EXPECT_TRUE(TagProperties::stringFromPropertyMap(map, "TITLE").has_value());
    EXPECT_EQ(TagProperties::stringFromPropertyMap(map, "ALBUM"), QStringLiteral("Ünïcødé ✓"));
    EXPECT_FALSE(TagProperties::stringFromPropertyMap(map, "DATE").has_value());
    EXPECT_EQ(TagProperties::numberFromPropertyMap(map, "BPM"), 120);
    // "0" and "abc" both come back as no number, so a caller can't tell them from a missing key.
    EXPECT_FALSE(TagProperties::numberFromPropertyMap(map, "COMMENT").has_value());
    EXPECT_FALSE(TagProperties::numberFromPropertyMap(map, "GENRE").has_value());
    EXPECT_FALSE(TagProperties::numberFromPropertyMap(map, "DATE").has_value());
}

TEST(TagProperties, WritingNumbersAndTexts)
{
    // With only a total the slash stays in front, "/12", which the reading test above turns back
    // into a total without a number. With neither, the key is still written, holding one empty
    // string.
    struct Case {
        std::optional<int> number;
        std::optional<int> total;
        const char* text;
    } cases[] = {{3, 12, "3/12"}, {3, std::nullopt, "3"}, {std::nullopt, 12, "/12"}, {std::nullopt, std::nullopt, ""}};
    for (const auto& c : cases) {
        TagLibItem item;
        item.trackNumber = c.number;
        item.totalTracksNumber = c.total;
        item.discNumber = c.number;
        item.totalDiscsNumber = c.total;
        TagLib::PropertyMap map;
        TagProperties::setTracksAndDisksNumberFromItem(item, map);
        // Checked before the lookup because operator[] on a map that isn't const adds a missing
        // key with an empty list.
        ASSERT_TRUE(map.contains("TRACKNUMBER"));
        EXPECT_EQ(map["TRACKNUMBER"], one(c.text)) << c.text;
        EXPECT_EQ(map["DISCNUMBER"], one(c.text)) << c.text;
    }
    TagLib::PropertyMap map = mapOf({{"TITLE", one("old")}});
    // No value removes the key, while a null QString is a value and is written as one empty
    // string. An empty list would not equal one(""), which has one element.
    TagProperties::setString(std::nullopt, map, "TITLE");
    EXPECT_FALSE(map.contains("TITLE"));
    TagProperties::setString(QString(), map, "TITLE");
    EXPECT_EQ(map["TITLE"], one(""));
    TagProperties::setNumber(140, map, "BPM");
    EXPECT_EQ(map["BPM"], one("140"));
}

// The merge compares what a key reads as with what the item holds, and rewrites the key only when
// the two differ. This way values that an item can't represent exactly, such as lists or odd
// number texts, survive an edit of some other field.
TEST(TagProperties, MergeKeepsForeignKeysAndUnchangedValues)
{
    TagLib::StringList artists;
    artists.append("A");
    artists.append("B");
    TagLib::PropertyMap map = mapOf({{"REPLAYGAIN_TRACK_GAIN", one("-6.5 dB")},
                                     {"MUSICBRAINZ_TRACKID", one("1234")},
                                     {"ARTIST", artists},
                                     {"COMPOSER", artists},
                                     {"TITLE", one("Old")},
                                     {"DATE", one("1999")},
                                     {"TRACKNUMBER", one(" 7")},
                                     {"DISCNUMBER", one("A1")},
                                     {"BPM", one("120.7")}});
    TagLibItem item;
    // The item has to be filled from the same map first. Fields left unset would otherwise differ
    // from the map and count as edits.
    TagProperties::readAllFields(map, item);
    item.title = QStringLiteral("New");
    // COMPOSER reads as "A B", so "A B C" is a change and replaces the two-value list. ARTIST also
    // reads as "A B", but the item still holds that, so its list stays.
    item.composer = QStringLiteral("A B C");
    // Clearing a field that had a value is an edit too, and it removes the key.
    item.date.reset();
    TagProperties::mergeItemInto(item, map);

    EXPECT_EQ(map["REPLAYGAIN_TRACK_GAIN"], one("-6.5 dB"));
    EXPECT_EQ(map["MUSICBRAINZ_TRACKID"], one("1234"));
    EXPECT_EQ(map["ARTIST"], artists) << "an unchanged multi-valued key keeps its list";
    EXPECT_EQ(map["COMPOSER"], one("A B C")) << "a changed text is written as one value";
    EXPECT_EQ(map["TITLE"], one("New"));
    EXPECT_FALSE(map.contains("DATE"));
    EXPECT_EQ(map["TRACKNUMBER"], one(" 7")) << "a number that reads the same keeps its text";
    EXPECT_EQ(map["DISCNUMBER"], one("A1"));
    EXPECT_EQ(map["BPM"], one("120.7"));
    EXPECT_FALSE(map.contains("ALBUM")) << "absent stays absent";

    // The map now reads as track 7 and bpm 120, so 8 and 99 are real changes and the old texts "
    // 7" and "120.7" give way to plain numbers.
    item.trackNumber = 8;
    item.bpm = 99;
    TagProperties::mergeItemInto(item, map);
    EXPECT_EQ(map["TRACKNUMBER"], one("8"));
    EXPECT_EQ(map["BPM"], one("99"));
}

TEST(TagProperties, KeysAreTheWholeVocabulary)
{
    const auto& keys = TagProperties::keys();
    // The size and both ends are fixed here, so adding a key, or moving the first or last one,
    // means updating this test.
    EXPECT_EQ(keys.size(), 34u);
    EXPECT_EQ(keys.front(), "TITLE");
    EXPECT_EQ(keys.back(), "COMPILATION");
    TagLibItem item;
    item.title = QStringLiteral("x");
    TagLib::PropertyMap map;
    TagProperties::mergeItemInto(item, map);
    // Only the title and the always-written number keys appear.
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map.contains("TRACKNUMBER") && map.contains("DISCNUMBER"));
}

} // namespace
} // namespace kavio
