// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ConfigMapper.h"

#include <gtest/gtest.h>

namespace kavio {

namespace {

// Checks the conversion between a typed skin configuration and a record of named text values, in
// both directions. `pluginConfig` writes the settings as name and text pairs plus one entity per
// window, and the reading functions turn such lists back into typed fields. Tests of writing
// compare exact texts and then read the record back for equality. Tests of reading feed hand-made
// lists, built by the helpers here, to pin down what malformed, missing or repeated values give.
QString text(const QString& s) { return s; }
// Keeps the order of the list and any repeated names, which the test of equal names relies on.
std::vector<PluginConfig::Value> values(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<PluginConfig::Value> out;
    for (const auto& [n, v] : list)
        out.push_back(PluginConfig::Value{n, v});
    return out;
}
PluginConfig::Entity entity(const char* uuid, std::initializer_list<std::pair<const char*, const char*>> list)
{
    PluginConfig::Entity e;
    e.uuid = uuid;
    e.values = values(list);
    return e;
}

} // namespace

TEST(ConfigMapper, DefaultsRoundTripAndEveryValueIsWritten)
{
    const ClassicSkinConfig defaults;
    const PluginConfig::Common record = ConfigMapper::pluginConfig(defaults, "91064DC5-113F-4F22-981D-E690026D96B9");
    EXPECT_EQ(text(record.uuid), "91064DC5-113F-4F22-981D-E690026D96B9");
    // Has to stop the test on failure, because the loop below indexes 15 entries without further
    // checks.
    ASSERT_EQ(record.values.size(), 15u);
    // Name and text in the order of writing. The loop compares by index, so moving a setting fails
    // the test even when its value is right.
    const char* expected[][2] = {
        {"visualizerType", "0"},
        {"visualizerSpectrumStyle", "0"},
        {"visualizerOscilloscopeStyle", "1"},
        {"visualizerIsThickBars", "true"},
        {"visualizerShowPeaksBars", "true"},
        {"visualizerBarsFalloff", "2"},
        {"visualizerPeaksFalloff", "1"},
        {"enableSmoothWindowResizing", "false"},
        {"dimWindowTitleBars", "true"},
        {"useSkinnedMouseCursors", "true"},
        {"enableFontAntialiasing", "true"},
        {"displayPlaylistPosition", "true"},
        {"alwaysShowClutterbar", "true"},
        {"useSkinneFontForMainWindow", "false"},
        {"oldSchoolPlaylistButtonBehavior", "false"},
    };
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(text(record.values[i].name), expected[i][0]);
        EXPECT_EQ(text(record.values[i].value), expected[i][1]) << expected[i][0];
    }
    EXPECT_EQ(ConfigMapper::classicSkinConfig(record.entities, record.values), defaults);
}

TEST(ConfigMapper, ChangedSettingsAndWindowsRoundTripAsText)
{
    ClassicSkinConfig config;
    // The falloffs 4 and 0 are the two ends of the accepted range and differ from the defaults 2
    // and 1, so a value lost on the way would show up as unequal.
    config.visualizer = {
        ClassicSkinVisStyle::off, ClassicSkinVisSpectrum::fire, ClassicSkinVisOscilloscope::solid, false, false, 4, 0};
    config.common.enableSmoothWindowResizing = true;
    config.common.alwaysShowClutterbar = false;
    // A window without a size writes three values, one with a size writes a fourth named "size" at
    // the end. Coordinates are written with a decimal part even when whole, so 275 becomes
    // "275.0".
    config.windows.push_back({"main", QPointF(275, 116), std::nullopt, true, false});
    config.windows.push_back({"playlist", QPointF(-12.5, 0.1), QSizeF(275, 232), false, true});
    const auto record = ConfigMapper::pluginConfig(config, "p");
    ASSERT_EQ(record.entities.size(), 2u);
    ASSERT_EQ(record.entities[0].values.size(), 3u);
    EXPECT_EQ(text(record.entities[0].values[0].value), "(275.0, 116.0)");
    ASSERT_EQ(record.entities[1].values.size(), 4u);
    EXPECT_EQ(text(record.entities[1].values[0].value), "(-12.5, 0.1)");
    EXPECT_EQ(text(record.entities[1].values[3].name), "size");
    EXPECT_EQ(text(record.entities[1].values[3].value), "(275.0, 232.0)");
    EXPECT_EQ(ConfigMapper::classicSkinConfig(record.entities, record.values), config);
}

TEST(ConfigMapper, IntegerValuesOutsideTheirRangeOrMalformedGiveTheDefault)
{
    // Whole numbers from 0 to 2 are accepted, with one optional plus sign: "+2" gives off. A
    // leading space, a fraction or a double sign makes the text malformed, and the twenty nines
    // exceed even a 64-bit integer.
    const std::pair<const char*, ClassicSkinVisStyle> types[] = {
        {"3", ClassicSkinVisStyle::spectrum},
        {"-1", ClassicSkinVisStyle::spectrum},
        {"1.0", ClassicSkinVisStyle::spectrum},
        {" 1", ClassicSkinVisStyle::spectrum},
        {"", ClassicSkinVisStyle::spectrum},
        {"+2", ClassicSkinVisStyle::off},
        {"+-1", ClassicSkinVisStyle::spectrum},
        {"1", ClassicSkinVisStyle::oscilloscope},
        {"99999999999999999999", ClassicSkinVisStyle::spectrum},
    };
    for (const auto& [t, want] : types)
        EXPECT_EQ(ConfigMapper::visualizerConfig(values({{"visualizerType", t}})).type, want) << t;

    // Each row holds the text and the expected bars and peaks falloff. The defaults differ (2 and
    // 1), so "5" giving 2 and 1 shows that each field falls back to its own default instead of
    // being clamped to 4.
    const std::tuple<const char*, int, int> falloffs[] = {
        {"3", 3, 3}, {"4", 4, 4}, {"5", 2, 1}, {"-1", 2, 1}, {"0", 0, 0}, {"x", 2, 1},
    };
    for (const auto& [t, bars, peaks] : falloffs) {
        const auto vis = ConfigMapper::visualizerConfig(
            values({{"visualizerBarsFalloff", t}, {"visualizerPeaksFalloff", t}}));
        EXPECT_EQ(vis.barsFalloff, bars) << t;
        EXPECT_EQ(vis.peaksFalloff, peaks) << t;
    }
    // The first of two equal names counts.
    EXPECT_EQ(ConfigMapper::visualizerConfig(values({{"visualizerType", "1"}, {"visualizerType", "2"}})).type,
              ClassicSkinVisStyle::oscilloscope);
}

TEST(ConfigMapper, TruthTestOfBoolValues)
{
    // Leading spaces, one sign and zeros are passed over, then the next character decides: Y, T or
    // a digit from 1 to 9 means true. So "  +007" is decided by its 7, while "00" runs out of
    // characters and is false.
    const std::pair<const char*, bool> cases[] = {
        {"YES", true}, {"1", true},  {"true", true},   {"  +007", true}, {"t", true},   {"-0009", true},
        {"no", false}, {"0", false}, {"false", false}, {"", false},      {"00", false}, {" x", false},
    };
    for (const auto& [t, want] : cases) {
        EXPECT_EQ(ConfigMapper::truthValue(t), want) << t;
        EXPECT_EQ(ConfigMapper::commonConfig(values({{"dimWindowTitleBars", t}})).dimWindowTitleBars, want) << t;
    }
    // Missing names keep their defaults, an empty Bool text reads false.
    EXPECT_TRUE(ConfigMapper::commonConfig({}).dimWindowTitleBars);
    // Thick bars are on by default, so false here can only come from the empty text itself.
    EXPECT_FALSE(ConfigMapper::visualizerConfig(values({{"visualizerIsThickBars", ""}})).isThick);
}

TEST(ConfigMapper, WindowEntries)
{
    // An entry that lacks `isVisible` yields no window at all, not one with a default in that
    // field.
    EXPECT_FALSE(ConfigMapper::windowConfig(entity("w", {{"origin", "(1.0, 2.0)"}, {"shaded", "false"}})));

    // Braces and whole numbers are accepted as well as the written form "(10.0, 20.0)". The size
    // is optional, and its absence stays visible as an empty optional.
    const auto noSize = ConfigMapper::windowConfig(
        entity("w", {{"origin", "{10, 20}"}, {"shaded", "true"}, {"isVisible", "false"}}));
    ASSERT_TRUE(noSize);
    EXPECT_EQ(noSize->uuid, "w");
    EXPECT_EQ(noSize->origin, QPointF(10, 20));
    EXPECT_TRUE(noSize->shaded);
    EXPECT_FALSE(noSize->isVisible);
    EXPECT_FALSE(noSize->size);

    // An origin without numbers still gives a window, placed at (0, 0). A size of zero counts as
    // present and must not be confused with a missing one.
    const auto zeroSize = ConfigMapper::windowConfig(
        entity("w", {{"origin", "no numbers"}, {"shaded", "0"}, {"isVisible", "1"}, {"size", "(0.0, 0.0)"}}));
    ASSERT_TRUE(zeroSize);
    EXPECT_EQ(zeroSize->origin, QPointF(0, 0));
    ASSERT_TRUE(zeroSize->size);
    EXPECT_EQ(*zeroSize->size, QSizeF(0, 0));

    // A single number fills x and leaves y at 0. Brackets and separators of other kinds are passed
    // over, and exponents count: "-3e2" is -300.
    EXPECT_EQ(ConfigMapper::pointValue("(7.5)"), QPointF(7.5, 0));
    EXPECT_EQ(ConfigMapper::pointValue("[-3e2; .5]"), QPointF(-300, 0.5));
}

TEST(ClassicSkinConfig, OneSharedInstance)
{
    ClassicSkinConfig::shared().common.alwaysShowClutterbar = false;
    EXPECT_FALSE(ClassicSkinConfig::shared().common.alwaysShowClutterbar);
    // The instance outlives this test, so the defaults are put back for whatever runs later in the
    // same process.
    ClassicSkinConfig::shared() = ClassicSkinConfig();
    EXPECT_TRUE(ClassicSkinConfig::shared().common.alwaysShowClutterbar);
}

} // namespace kavio
