// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsSamples.h"
#include "settings/ConfigCodec.h"
#include "settings/ConfigDecodeError.h"
#include "settings/ConfigMigration.h"
#include "settings/PluginValueText.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavio {
namespace {

using test::oldConfig;
using Json = nlohmann::json;

// Goes through text so that each case takes the decoder's full path, as the bytes of a file would.
// An old file of the wrong shape throws ConfigDecodeError from here.
Config migrated(const Json& old) { return ConfigMigration::migrate(ConfigCodec::decodeOld(old.dump())); }

// The text of a classic skin setting: a window entity's value, or a
// plug-in-wide value when `entity` is empty.
QString setting(const Config& config, const QString& entity, const QString& name)
{
    // at(0) throws when the migration made no record, where [0] would be undefined behavior.
    const auto& record = config.values.at(0);
    // The lambda is called on the spot and returns a reference into `config`, so nothing is
    // copied. The explicit return type matters: without it the lambda would return the list by
    // value.
    const auto& values = [&]() -> const std::vector<PluginConfig::Value>& {
        if (entity.isEmpty())
            return record.values;
        for (const auto& e : record.entities)
            if (e.uuid == entity)
                return e.values;
        throw std::runtime_error("no entity " + entity.toStdString());
    }();
    for (const auto& v : values)
        if (v.name == name)
            return v.value;
    // Throwing makes a misspelled name fail the test with that name in the message, instead of
    // comparing against an empty text.
    throw std::runtime_error("no value " + name.toStdString());
}

const QString mainWindow = ConfigMigration::mainWindowUuid;
const QString playlistWindow = ConfigMigration::playlistWindowUuid;
const QString equalizerWindow = ConfigMigration::equalizerWindowUuid;
const QString plugin; // plug-in-wide values

TEST(ConfigMigration, BuildsTheClassicSkinRecordInOrder)
{
    const Config config = migrated(oldConfig());
    ASSERT_EQ(config.values.size(), 1u);
    // ordered_json keeps keys in the order they were added, so comparing the dumped text also
    // checks their order. The plain Json type sorts its keys and would hide a change.
    const nlohmann::ordered_json record = config.values[0];
    // The raw strings need the delimiter j because values such as "(100.0, 616.0)" contain a
    // parenthesis followed by a quote, which would end an undelimited raw string.
    EXPECT_EQ(
        record.dump(),
        R"j({"uuid":"91064DC5-113F-4F22-981D-E690026D96B9","entities":[)j"
        R"j({"uuid":"BB22BA94-050A-4277-B177-611C558CD661","values":[{"name":"origin","value":"(100.0, 616.0)"},)j"
        R"j({"name":"shaded","value":"false"},{"name":"isVisible","value":"true"}]},)j"
        R"j({"uuid":"6EDAC687-542C-49B1-AF53-97D3A7E9DB02","values":[{"name":"origin","value":"(0.0, 332.0)"},)j"
        R"j({"name":"shaded","value":"false"},{"name":"isVisible","value":"true"},)j"
        R"j({"name":"size","value":"(275.0, 232.0)"}]},)j"
        R"j({"uuid":"75079FAA-82FD-4014-AB89-46F808BE6DBA","values":[{"name":"origin","value":"(0.0, 500.0)"},)j"
        R"j({"name":"shaded","value":"false"},{"name":"isVisible","value":"true"}]}],)j"
        R"j("values":[{"name":"visualizerType","value":"0"},{"name":"visualizerSpectrumStyle","value":"0"},)j"
        R"j({"name":"visualizerOscilloscopeStyle","value":"1"},{"name":"visualizerIsThickBars","value":"false"},)j"
        R"j({"name":"visualizerShowPeaksBars","value":"true"},{"name":"visualizerBarsFalloff","value":"2"},)j"
        R"j({"name":"visualizerPeaksFalloff","value":"1"},{"name":"dimWindowTitleBars","value":"true"},)j"
        R"j({"name":"useSkinnedMouseCursors","value":"true"},{"name":"enableFontAntialiasing","value":"false"},)j"
        R"j({"name":"alwaysShowClutterbar","value":"true"},{"name":"useSkinneFontForMainWindow","value":"false"},)j"
        R"j({"name":"oldSchoolPlaylistButtonBehavior","value":"false"}]})j");
}

TEST(ConfigMigration, CopiesCommonSettingsAndDropsTheRest)
{
    const Config config = migrated(oldConfig({
        {"playerAlwaysOnTop", true},
        {"doubleSized", true},
        {"timerDisplayIsMinus", true},
        {"playlistFontSize", 17},
        {"shufflePlaylist", true},
        {"repeatPlaylist", true},
        {"sendAnonymousStatistic", false},
        {"showNumbersInPlaylist", false},
        {"manualPlaylistAdvance", true},
    }));
    // Starts from the defaults, so a setting that the migration changes without being listed below
    // makes the comparison fail.
    Config expected;
    expected.common.skin = QStringLiteral("Base.wsz");
    expected.common.alwaysOnTop = true;
    expected.common.doubleSized = true;
    expected.common.timeLeftMode = true;
    expected.common.playlistTextSize = 17;
    expected.common.shuffleEnabled = true;
    expected.common.repeatingEnabled = true;
    expected.common.sendAnonymousStatistics = false;
    expected.common.showPlaylistNumbers = false;
    expected.common.playlistManuallyAdvanced = true;
    // Not overridden above: the skin name and this volume come from the sample old file itself.
    expected.sound.volume = 75;
    // Dropped although the old file has them on: closeOnCloseButtonPressed,
    // equalizerEnabled, equalizerAutoMode.
    expected.values = config.values;
    // The plug-in records were copied from the result, so this comparison says nothing about them.
    // The tests before and after this one check them.
    EXPECT_EQ(config, expected);
}

TEST(ConfigMigration, SkinFileNameBecomesAnArchiveName)
{
    // Just the exact name "Default" means no skin. Case and spaces count, and the extension is
    // added without looking for one, so "x.wsz" becomes "x.wsz.wsz".
    const std::vector<std::pair<std::string, std::optional<QString>>> cases = {
        {"Default", std::nullopt},
        {"default", "default.wsz"},
        {"Base", "Base.wsz"},
        {"x.wsz", "x.wsz.wsz"},
        {"", ".wsz"},
        {" Default ", " Default .wsz"},
    };
    for (const auto& [name, skin] : cases)
        EXPECT_EQ(migrated(oldConfig({{"skinFileName", name}})).common.skin, skin) << name;
}

TEST(ConfigMigration, VolumeAndBalanceAreTruncatedNotClamped)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // The fraction is dropped toward zero, so -49.9 gives -49 and -0.5 gives 0, and 250 isn't
    // brought into a volume range. Just the ends of the 64-bit integer hold a value back: 1e30
    // fits a float but not the integer, so it becomes the maximum. Near 50, neighboring floats lie
    // about 0.000004 apart, so 49.99999999 is read as 50 before the cut.
    const std::vector<std::tuple<double, std::int64_t>> cases = {
        {49.9, 49},   {-0.5, 0},    {250, 250},
        {-49.9, -49}, {0, 0},       {49.99999999, 50}, // read as a 32-bit float first, which rounds up
        {1e30, max},  {-1e30, min},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(migrated(oldConfig({{"volume", value}})).sound.volume, expected) << value;
        EXPECT_EQ(migrated(oldConfig({{"balance", value}})).sound.balance, expected) << value;
    }
}

TEST(ConfigMigration, PluginSettingsFollowTheOldOnes)
{
    struct Case {
        // Merged over the sample old file by oldConfig(), so a case names just the keys it is
        // about and the others keep the sample's values.
        Json overrides;
        QString entity;
        QString name;
        QString text;
    };
    // The expected origins follow from a main window and equalizer height of 116, or 14 when
    // shaded, both doubled by doubleSized: 500 + 232 = 732, 500 + 28 = 528, 500 + 14 = 514, -20.5
    // + 116 = 95.5. The sample equalizer starts at 384, giving 412 and 616. The playlist starts at
    // 100 and adds its own saved height, 100 + 232 = 332, or 14 when shaded, and ignores
    // doubleSized. For the falloffs the range is checked before the cut: -0.5 falls back to 2
    // rather than becoming 0.
    const std::vector<Case> cases = {
        // Window origins: the old bottom-left corner plus the old height.
        {{{"playerPosition", {100, 500}}, {"doubleSized", true}}, mainWindow, "origin", "(100.0, 732.0)"},
        {{{"playerPosition", {100, 500}}, {"doubleSized", true}, {"playerShaded", true}},
         mainWindow,
         "origin",
         "(100.0, 528.0)"},
        {{{"playerPosition", {100, 500}}, {"playerShaded", true}}, mainWindow, "origin", "(100.0, 514.0)"},
        {{{"playerPosition", {10.25, -20.5}}}, mainWindow, "origin", "(10.25, 95.5)"},
        {{{"playlistShaded", false}}, playlistWindow, "origin", "(0.0, 332.0)"},
        {{{"playlistShaded", true}}, playlistWindow, "origin", "(0.0, 114.0)"},
        {{{"playlistShaded", false}, {"doubleSized", true}}, playlistWindow, "origin", "(0.0, 332.0)"},
        {{{"playlistShaded", true}, {"doubleSized", true}}, playlistWindow, "origin", "(0.0, 114.0)"},
        {{{"playlistSize", {300.5, 0.1}}}, playlistWindow, "size", "(300.5, 0.1)"},
        {{{"playlistSize", {300.5, 0.1}}}, playlistWindow, "origin", "(0.0, 100.1)"},
        {{{"equalizerShaded", true}, {"doubleSized", true}}, equalizerWindow, "origin", "(0.0, 412.0)"},
        {{{"equalizerShaded", false}, {"doubleSized", true}}, equalizerWindow, "origin", "(0.0, 616.0)"},
        {{{"equalizerShaded", true}}, equalizerWindow, "shaded", "true"},
        {{{"playerShaded", true}}, mainWindow, "shaded", "true"},
        {{{"playlistShaded", true}}, playlistWindow, "shaded", "true"},
        // Visibility; the main window is always visible.
        {{{"playlistHidden", true}}, playlistWindow, "isVisible", "false"},
        {{{"equalizerHidden", true}}, equalizerWindow, "isVisible", "false"},
        {{{"playlistHidden", true}, {"equalizerHidden", true}, {"playerShaded", true}},
         mainWindow,
         "isVisible",
         "true"},
        // Enumerations by position.
        {{{"visualizerType", "none"}}, plugin, "visualizerType", "2"},
        {{{"visualizerType", "oscilloscope"}}, plugin, "visualizerType", "1"},
        {{{"spectrumType", "fire"}}, plugin, "visualizerSpectrumStyle", "1"},
        {{{"spectrumType", "line"}}, plugin, "visualizerSpectrumStyle", "2"},
        {{{"oscilloscopeType", "dot"}}, plugin, "visualizerOscilloscopeStyle", "0"},
        {{{"oscilloscopeType", "solid"}}, plugin, "visualizerOscilloscopeStyle", "2"},
        {{{"spectrumBandsType", "thick"}}, plugin, "visualizerIsThickBars", "true"},
        {{{"mainTitleDisplayType", "analog"}}, plugin, "useSkinneFontForMainWindow", "true"},
        // Falloff steps: the integer part within 0...3, else the fallback.
        {{{"analyzerFalloff", 3.9}}, plugin, "visualizerBarsFalloff", "3"},
        {{{"analyzerFalloff", 4.0}}, plugin, "visualizerBarsFalloff", "2"},
        {{{"analyzerFalloff", -1}}, plugin, "visualizerBarsFalloff", "2"},
        {{{"analyzerFalloff", -0.5}}, plugin, "visualizerBarsFalloff", "2"},
        {{{"analyzerFalloff", 0}}, plugin, "visualizerBarsFalloff", "0"},
        {{{"analyzerFalloff", 1e300}}, plugin, "visualizerBarsFalloff", "2"},
        {{{"peaksFalloff", 0.5}}, plugin, "visualizerPeaksFalloff", "0"},
        {{{"peaksFalloff", 7}}, plugin, "visualizerPeaksFalloff", "1"},
        {{{"peaksFalloff", 3.999}}, plugin, "visualizerPeaksFalloff", "3"},
        // Bools.
        {{{"spectrumPeaksEnabled", false}}, plugin, "visualizerShowPeaksBars", "false"},
        {{{"dimTitleBar", false}}, plugin, "dimWindowTitleBars", "false"},
        {{{"useStyledCursors", false}}, plugin, "useSkinnedMouseCursors", "false"},
        {{{"antialiasFonts", true}}, plugin, "enableFontAntialiasing", "true"},
        {{{"alwaysShowClutterBar", false}}, plugin, "alwaysShowClutterbar", "false"},
        {{{"playlistOldSchoolStyleButtons", true}}, plugin, "oldSchoolPlaylistButtonBehavior", "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setting(migrated(oldConfig(c.overrides)), c.entity, c.name), c.text)
            << c.overrides.dump() << " " << c.name.toStdString();
}

TEST(ConfigMigration, EveryOldKeyIsRequired)
{
    const Json base = oldConfig();
    // The loop below covers the keys the sample has, so the count guards its coverage: a key lost
    // from the sample would otherwise go untested unnoticed.
    ASSERT_EQ(base.size(), 44u);
    // The complete sample has to decode first; otherwise the throws below could have a cause other
    // than the missing key.
    EXPECT_NO_THROW(ConfigCodec::decodeOld(base.dump()));
    for (const auto& [key, value] : base.items()) {
        // A fresh copy each time leaves out exactly one key, and keeps the loop from erasing
        // entries of the object it is walking through.
        Json without = base;
        without.erase(key);
        EXPECT_THROW(ConfigCodec::decodeOld(without.dump()), ConfigDecodeError) << "without " << key;
        // A null is refused like a missing key, even for settings that the migration later drops.
        EXPECT_THROW(ConfigCodec::decodeOld(oldConfig({{key, nullptr}}).dump()), ConfigDecodeError) << key << " null";
    }
}

TEST(ConfigMigration, OldFilesOfAnotherShapeDoNotDecode)
{
    // Types and shapes are checked strictly. Enumeration names are case-sensitive, 0 isn't a bool,
    // and a position is an array of exactly two numbers, so the object with "x" and "y" fails.
    // 1e39 exceeds the largest 32-bit float, about 3.4e38, while the 1e30 used above decodes. The
    // equalizer preset is checked down to its array elements, although its values don't reach the
    // new settings.
    const std::vector<Json> bad = {
        oldConfig({{"visualizerType", "off"}}),
        oldConfig({{"visualizerType", "Spectrum"}}),
        oldConfig({{"mainTitleDisplayType", 1}}),
        oldConfig({{"spectrumType", "Fire"}}),
        oldConfig({{"spectrumBandsType", "medium"}}),
        oldConfig({{"oscilloscopeType", "lines"}}),
        oldConfig({{"volume", "50"}}),
        oldConfig({{"volume", 1e39}}), // beyond a 32-bit float
        oldConfig({{"balance", true}}),
        oldConfig({{"playlistFontSize", 10.5}}),
        oldConfig({{"tracksOffset", "0"}}),
        oldConfig({{"snapDistance", "10"}}),
        oldConfig({{"doubleSized", 0}}),
        oldConfig({{"skinFileName", 3}}),
        oldConfig({{"playerPosition", {100}}}),
        oldConfig({{"playerPosition", {100, 200, 300}}}),
        oldConfig({{"playerPosition", {{"x", 1}, {"y", 2}}}}),
        oldConfig({{"playlistSize", {275, "232"}}}),
        oldConfig({{"equalizerPosition", "{0, 0}"}}),
        oldConfig({{"eqPreset", {{"name", "Rock"}, {"preamp", 31.0}}}}),
        oldConfig({{"eqPreset", {{"name", "Rock"}, {"preamp", 31.0}, {"presets", {1, "2"}}}}}),
        oldConfig({{"eqPreset", {{"name", 1}, {"preamp", 31.0}, {"presets", Json::array()}}}}),
        oldConfig({{"eqPreset", Json::array()}}),
        Json::array(),
        Json::object(),
    };
    for (const auto& old : bad)
        EXPECT_THROW(ConfigCodec::decodeOld(old.dump()), ConfigDecodeError) << old.dump();
    EXPECT_THROW(ConfigCodec::decodeOld(""), ConfigDecodeError);
    // The first 200 characters end inside the object, like a file whose writing was cut short.
    EXPECT_THROW(ConfigCodec::decodeOld(oldConfig().dump().substr(0, 200)), ConfigDecodeError);
}

TEST(ConfigMigration, OldFilesAcceptAnyEqPresetLengthAndIgnoreUnknownKeys)
{
    for (const auto& presets : {Json::array(), Json::array({1.5, 2, 3})}) {
        const auto old = oldConfig({{"eqPreset", {{"name", ""}, {"preamp", -3}, {"presets", presets}}}, {"extra", 1}});
        // Comparing whole configs with the plain sample's shows that neither the preset's content
        // nor the unknown key "extra" leaves a trace in the result.
        EXPECT_EQ(migrated(old), migrated(oldConfig()));
    }
}

TEST(PluginValueText, WritesTheShortestPlainDecimal)
{
    // The text has the fewest digits that read back as the same double, so 0.1 stays "0.1" and a
    // third takes sixteen digits. Whole numbers get ".0", negative zero keeps its sign, and very
    // large or small values are written out without an exponent: 1e-5 becomes "0.00001".
    const std::vector<std::pair<double, QString>> cases = {
        {0, "0.0"},
        {-0.0, "-0.0"},
        {732, "732.0"},
        {20.5, "20.5"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {1e16, "10000000000000000.0"},
        {1.0 / 3, "0.3333333333333333"},
        {100.1, "100.1"},
        {1e-5, "0.00001"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PluginValueText::number(value), text) << value;
    // The form used for window origins and sizes: each half follows the rule for single numbers,
    // so the whole number 10 is written "10.0".
    EXPECT_EQ(PluginValueText::pair(10, 20.5), "(10.0, 20.5)");
    EXPECT_EQ(PluginValueText::boolean(true), "true");
    EXPECT_EQ(PluginValueText::boolean(false), "false");
    EXPECT_EQ(PluginValueText::integer(-42), "-42");
}

} // namespace
} // namespace kavio
