// SPDX-License-Identifier: GPL-3.0-or-later
// The presets file's text: decoding, the rejections and the round trip.
#include "playback/EqualizerPreset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kavio::test {
namespace {

// Checks the conversion between EqualizerPreset and its JSON text entirely in memory, with no file
// or engine involved. The defaults serve as the reference value: they are checked first, then
// changed and sent through encode and decode. Decoding is lenient about key order, extra keys,
// short lists and unusual integers, but throws DecodeError when a required key is missing or a
// value has the wrong type. Eleven values, with 31 as flat, is the shape the padding aims for.
TEST(EqualizerPresetTest, DefaultsHoldFlatValuesAndTheBuiltInPresetsInOrder)
{
    const EqualizerPreset p = EqualizerPreset::defaults();
    EXPECT_EQ(p.current, std::vector<int>(11, 31));
    EXPECT_EQ(p.defaultValues, std::vector<int>(11, 31));
    EXPECT_TRUE(p.autoload.empty());
    // This has to be an assertion, because the fixed indexes below would read out of bounds in a
    // shorter list.
    ASSERT_EQ(p.list.size(), 18u);
    EXPECT_EQ(p.list.front().name, "Classical");
    EXPECT_EQ(p.list.front().values, (std::vector<int>{31, 31, 31, 31, 31, 31, 31, 44, 44, 44, 48}));
    EXPECT_EQ(p.list[4].name, "Laptop speakers/headphones");
    EXPECT_EQ(p.list[15].name, "Full Bass & Treble");
    EXPECT_EQ(p.list.back().name, "Techno");
    EXPECT_EQ(p.list.back().values, (std::vector<int>{31, 19, 22, 31, 41, 40, 31, 19, 16, 16, 17}));
    for (const auto& item : p.list)
        EXPECT_EQ(item.values.size(), 11u) << item.name.toStdString();
}

TEST(EqualizerPresetTest, EncodesCompactJsonThatDecodesToTheSameValue)
{
    EqualizerPreset p = EqualizerPreset::defaults();
    p.current = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // One name has non-ASCII letters and quotation marks, so the round trip also covers UTF-8 and
    // JSON escaping.
    p.autoload = {{QStringLiteral("Song.mp3"), std::vector<int>(11, 20)},
                  {QStringLiteral("Ünïcode – \"quoted\".flac"), std::vector<int>(11, 40)}};
    const std::string text = p.encode();
    // The ordered type keeps keys as they appear in the text; the default one sorts them, and the
    // dump could then differ for reasons other than white space.
    const auto j = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(j.dump(), text) << "compact: no white space between tokens";
    // Four entries together with the four lookups below rule out any additional key.
    EXPECT_EQ(j.size(), 4u);
    for (const char* key : {"current", "default", "autoload", "list"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(EqualizerPreset::decode(text), p);
}

TEST(EqualizerPresetTest, KeyOrderAndUnknownKeysDontMatter)
{
    // Every required key is present but in reverse order, with an unknown one at the top level and
    // another inside a list entry.
    const EqualizerPreset p = EqualizerPreset::decode(
        R"({"list":[{"values":[1,2,3,4,5,6,7,8,9,10,11],"name":"A","extra":1}],"extra":true,)"
        R"("autoload":[],"default":[31,31,31,31,31,31,31,31,31,31,31],"current":[0,0,0,0,0,0,0,0,0,0,0]})");
    EXPECT_EQ(p.current, std::vector<int>(11, 0));
    ASSERT_EQ(p.list.size(), 1u);
    EXPECT_EQ(p.list[0].name, "A");
}

TEST(EqualizerPresetTest, ShortListsArePaddedWithFlatAndLongOnesKept)
{
    // Three values gain eight 31s, the empty list becomes eleven of them, and the single 5 gains
    // ten. The thirteen-value list isn't shortened.
    const EqualizerPreset p = EqualizerPreset::decode(
        R"({"current":[1,2,3],"default":[],"autoload":[{"name":"x","values":[5]}],)"
        R"("list":[{"name":"long","values":[1,2,3,4,5,6,7,8,9,10,11,12,13]}]})");
    EXPECT_EQ(p.current, (std::vector<int>{1, 2, 3, 31, 31, 31, 31, 31, 31, 31, 31}));
    EXPECT_EQ(p.defaultValues, std::vector<int>(11, 31));
    EXPECT_EQ(p.autoload[0].values, (std::vector<int>{5, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31}));
    EXPECT_EQ(p.list[0].values.size(), 13u);
}

TEST(EqualizerPresetTest, AnEmptyListStaysEmpty)
{
    // An empty "list" is a valid choice and isn't refilled with the built-in presets, whereas
    // leaving the key out is an error.
    const EqualizerPreset p = EqualizerPreset::decode(R"({"current":[],"default":[],"autoload":[],"list":[]})");
    EXPECT_TRUE(p.list.empty());
}

TEST(EqualizerPresetTest, IncompleteOrMistypedFilesAreRejectedWhole)
{
    // The cases run from text that isn't a JSON object, through each of the four keys missing in
    // turn, to wrong types, a fraction, a number too big for int, broken list entries and text
    // after the closing brace.
    const std::vector<std::string> cases = {
        "",
        "not json",
        "[]",
        R"({"current":[],"default":[],"list":[]})",
        R"({"current":[],"default":[],"autoload":[]})",
        R"({"default":[],"autoload":[],"list":[]})",
        R"({"current":[],"autoload":[],"list":[]})",
        R"({"current":"31","default":[],"autoload":[],"list":[]})",
        R"({"current":[1.5],"default":[],"autoload":[],"list":[]})",
        R"({"current":["1"],"default":[],"autoload":[],"list":[]})",
        R"({"current":[99999999999],"default":[],"autoload":[],"list":[]})",
        R"({"current":[null],"default":[],"autoload":[],"list":[]})",
        R"({"current":[],"default":[],"autoload":{},"list":[]})",
        R"({"current":[],"default":[],"autoload":[],"list":[{"values":[]}]})",
        R"({"current":[],"default":[],"autoload":[],"list":[{"name":"a"}]})",
        R"({"current":[],"default":[],"autoload":[],"list":[{"name":3,"values":[]}]})",
        R"({"current":[],"default":[],"autoload":[],"list":[7]})",
        R"({"current":[],"default":[],"autoload":[],"list":[]} trailing)",
    };
    for (const auto& text : cases)
        EXPECT_THROW(EqualizerPreset::decode(text), EqualizerPreset::DecodeError) << text;
}

TEST(EqualizerPresetTest, NegativeAndLargeIntegersLoadUnchanged)
{
    // The range 0 to 63 isn't enforced while decoding; both ends of a 32-bit int pass through.
    const EqualizerPreset p = EqualizerPreset::decode(
        R"({"current":[-5,200,2147483647,-2147483648],"default":[],"autoload":[],"list":[]})");
    EXPECT_EQ(p.current[0], -5);
    EXPECT_EQ(p.current[1], 200);
    EXPECT_EQ(p.current[2], 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit in int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(p.current[3], -2147483647 - 1);
}

} // namespace
} // namespace kavio::test
