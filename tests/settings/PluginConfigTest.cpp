// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsSamples.h"
#include "settings/ConfigCodec.h"
#include "settings/ConfigDecodeError.h"
#include "settings/PluginConfig.h"

#include <gtest/gtest.h>

namespace kavio {
namespace {

// Pins how a PluginConfig::Common record looks as JSON and which shapes are refused on reading.
// This helper goes through ordered_json, which keeps keys in the order they are written, so the
// tests can compare whole texts; decoded() takes the way back from text to record. The last test
// puts a wrong value into a complete settings file and reads it through ConfigCodec.
nlohmann::ordered_json encoded(const PluginConfig::Common& record) { return record; }

PluginConfig::Common decoded(const std::string& text)
{
    // The bad texts further down are valid JSON, so parse() accepts them and the ConfigDecodeError
    // expected there comes from the conversion in get().
    return nlohmann::json::parse(text).get<PluginConfig::Common>();
}

TEST(PluginConfig, EmptyRecordHasItsThreeKeys)
{
    const PluginConfig::Common record{"91064DC5-113F-4F22-981D-E690026D96B9", {}, {}};
    const std::string text = encoded(record).dump();
    EXPECT_EQ(text, R"j({"uuid":"91064DC5-113F-4F22-981D-E690026D96B9","entities":[],"values":[]})j");
    EXPECT_EQ(decoded(text), record);
}

TEST(PluginConfig, RecordsRoundTripInOrder)
{
    // The values are a list and not a map: z stays before a, and both entries named a survive. The
    // entity window-a has no values and is still written, with an empty array.
    const PluginConfig::Common record{
        "plug-in",
        {{"window-b", {{"origin", "(1.0, 2.0)"}, {"shaded", "false"}}}, {"window-a", {}}},
        {{"z", "last?"}, {"a", ""}, {"a", "duplicate names stay"}, {"ü", "\"quoted\" \\ text\n"}}};
    const std::string text = encoded(record).dump();
    EXPECT_EQ(text,
              R"j({"uuid":"plug-in","entities":[{"uuid":"window-b","values":[{"name":"origin","value":"(1.0, 2.0)"},)j"
              R"j({"name":"shaded","value":"false"}]},{"uuid":"window-a","values":[]}],"values":[{"name":"z",)j"
              R"j("value":"last?"},{"name":"a","value":""},{"name":"a","value":"duplicate names stay"},)j"
              R"j({"name":"ü","value":"\"quoted\" \\ text\n"}]})j");
    EXPECT_EQ(decoded(text), record);
}

TEST(PluginConfig, CopiesAreIndependent)
{
    PluginConfig::Common a{"p", {{"e", {{"n", "1"}}}}, {{"v", "x"}}};
    PluginConfig::Common b = a;
    b.entities[0].values[0].value = "2";
    b.values.push_back({"w", "y"});
    EXPECT_EQ(a.entities[0].values[0].value, "1");
    EXPECT_EQ(a.values.size(), 1u);
}

TEST(PluginConfig, EveryKeyIsRequiredAndText)
{
    // Each text breaks the record's shape in one place: a key missing, or a value of the wrong
    // type. Numbers and flags aren't turned into text.
    const std::vector<std::string> bad = {
        R"j({"entities":[],"values":[]})j",
        R"j({"uuid":"p","values":[]})j",
        R"j({"uuid":"p","entities":[]})j",
        R"j({"uuid":null,"entities":[],"values":[]})j",
        R"j({"uuid":1,"entities":[],"values":[]})j",
        R"j({"uuid":"p","entities":{},"values":[]})j",
        R"j({"uuid":"p","entities":[{"values":[]}],"values":[]})j",
        R"j({"uuid":"p","entities":[{"uuid":"e"}],"values":[]})j",
        R"j({"uuid":"p","entities":[{"uuid":"e","values":[{"name":"n"}]}],"values":[]})j",
        R"j({"uuid":"p","entities":[],"values":[{"value":"v"}]})j",
        R"j({"uuid":"p","entities":[],"values":[{"name":"n","value":5}]})j",
        R"j({"uuid":"p","entities":[],"values":[{"name":"n","value":true}]})j",
        R"j({"uuid":"p","entities":[],"values":["n=v"]})j",
        R"j(["p",[],[]])j",
    };
    for (const auto& text : bad)
        EXPECT_THROW(decoded(text), ConfigDecodeError) << text;
}

TEST(PluginConfig, ANumberAsValueMakesTheSettingsFileUnreadable)
{
    const std::string file = test::changed(test::fullConfigJson, "/values/0/values/0/value", 2);
    EXPECT_THROW(ConfigCodec::decode(file), ConfigDecodeError);
}

} // namespace
} // namespace kavio
