// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsSamples.h"
#include "settings/Config.h"
#include "settings/ConfigCodec.h"
#include "settings/ConfigDecodeError.h"
#include "settings/ConfigFields.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavio {
namespace {

using test::changed;
using test::fullConfig;
using test::fullConfigJson;
using test::removed;

// Pins the JSON form of the settings tree by sending it through ConfigCodec::encode and
// ConfigCodec::decode. Many cases start from fullConfigJson, edit it at a JSON pointer with
// changed(), where the value removed takes the key out, and then look at the decoded tree or
// encode it again. Comparing texts checks what is written, down to key order and spacing;
// comparing trees checks what is read. Input that doesn't fit has to end in ConfigDecodeError,
// whose path names the field at fault. Each case builds its own trees, so the cases can run in any
// order.
TEST(ConfigTree, DefaultsAreTheDocumentedOnes)
{
    // Built without decoding, so the values come from construction alone. Changing a default can
    // also change the text of a default tree, and then defaultConfigJson has to follow.
    const Config c;
    EXPECT_TRUE(c.common.checkUpdatesAutomatically);
    EXPECT_EQ(c.common.updateChannel, UpdateChannelConfig::beta);
    EXPECT_FALSE(c.common.enqueueFilesOnDoubleClick);
    EXPECT_FALSE(c.common.closeOnCloseButtonPressed);
    EXPECT_TRUE(c.common.recycleDeletedFiles);
    EXPECT_TRUE(c.common.notificationOnChangeSong);
    EXPECT_TRUE(c.common.sendAnonymousStatistics);
    // For skin, playlistActiveItem, path and urlRecentItems the check asks whether the optional is
    // empty; for the flags around them it asks for the value false.
    EXPECT_FALSE(c.common.skin);
    EXPECT_FALSE(c.common.alwaysOnTop);
    EXPECT_FALSE(c.common.doubleSized);
    EXPECT_FALSE(c.common.timeLeftMode);
    EXPECT_FALSE(c.common.shuffleEnabled);
    EXPECT_FALSE(c.common.repeatingEnabled);
    EXPECT_EQ(c.common.playlistTextSize, 12);
    EXPECT_FALSE(c.common.playlistActiveItem);
    EXPECT_FALSE(c.common.playlistManuallyAdvanced);
    EXPECT_TRUE(c.common.showPlaylistNumbers);
    EXPECT_FALSE(c.common.showZeroPadNumbers);
    EXPECT_FALSE(c.common.useSkinFont);
    EXPECT_EQ(c.common.fontName, "Arial");
    EXPECT_EQ(c.sound.volume, 50);
    EXPECT_EQ(c.sound.balance, 0);
    EXPECT_FALSE(c.sound.equalizerEnable);
    EXPECT_FALSE(c.sound.equalizerAutoEnable);
    EXPECT_EQ(c.sound.dsdPlayMode, DsdPlayModeConfig::pcm);
    EXPECT_TRUE(c.values.empty());
    EXPECT_FALSE(c.mediaLibrary.path);
    EXPECT_EQ(c.mediaLibrary.sortType, "title");
    EXPECT_TRUE(c.mediaLibrary.sortAscending);
    EXPECT_TRUE(c.mediaLibrary.sortOrder.empty());
    EXPECT_FALSE(c.urlRecentItems);
}

// A default that is left out of the file has to come back from its absence, so encode and decode
// must agree on PlaylistRowOptions::defaultTitleFormat. The second half passes the same fields on
// through playlistRowOptions(), which gathers them into one value and limits the text size.
TEST(ConfigTree, ThePlaylistTitleFormatIsWrittenOnlyWhenChangedAndTheRowOptionsTravelAsOne)
{
    Config c;
    EXPECT_EQ(c.common.playlistTitleFormat, PlaylistRowOptions::defaultTitleFormat);
    EXPECT_EQ(ConfigCodec::encode(c).find("playlistTitleFormat"), std::string::npos);
    c.common.playlistTitleFormat = QStringLiteral("%track%. %title%");
    const std::string text = ConfigCodec::encode(c);
    // The searched text spans two keys, so it also fixes where the title format is written:
    // directly after fontName, with no space in between.
    EXPECT_NE(text.find(R"("fontName":"Arial","playlistTitleFormat":"%track%. %title%")"), std::string::npos);
    EXPECT_EQ(ConfigCodec::decode(text).common.playlistTitleFormat, QStringLiteral("%track%. %title%"));
    EXPECT_EQ(ConfigCodec::decode(test::defaultConfigJson).common.playlistTitleFormat,
              PlaylistRowOptions::defaultTitleFormat)
        << "a file from before the key reads as the default";

    // The field holds whatever number it is given; the limit is applied when the row options are
    // made. The largest 64-bit value comes out as 1 << 16, which is 65536, and the -3 further down
    // comes out as 0.
    c.common.playlistTextSize = std::numeric_limits<std::int64_t>::max();
    c.common.showPlaylistNumbers = false;
    c.common.showZeroPadNumbers = true;
    c.common.useSkinFont = true;
    c.common.fontName = QStringLiteral("Courier");
    const PlaylistRowOptions rows = c.common.playlistRowOptions();
    EXPECT_EQ(rows.textSize, 1 << 16) << "kept in range";
    EXPECT_FALSE(rows.numbers);
    EXPECT_TRUE(rows.zeroPadNumbers);
    EXPECT_TRUE(rows.skinFont);
    EXPECT_EQ(rows.fontName, QStringLiteral("Courier"));
    EXPECT_EQ(rows.titleFormat, QStringLiteral("%track%. %title%"));
    c.common.playlistTextSize = -3;
    EXPECT_EQ(c.common.playlistRowOptions().textSize, 0);
}

// A new field that is written even at its default changes this text, so defaultConfigJson has to
// change with it. A field that is left out at its default, such as playlistTitleFormat, doesn't
// touch it.
TEST(ConfigTree, DefaultTreeEncodesWithoutOptionalKeys)
{
    // No "urlRecentItems", "skin", "playlistActiveItem" or "path"; "values"
    // an empty array and "sortOrder" an empty object.
    EXPECT_EQ(ConfigCodec::encode(Config{}), test::defaultConfigJson);
    EXPECT_EQ(ConfigCodec::decode(test::defaultConfigJson), Config{});
}

// The comparisons keep the two directions apart: the first fails if writing goes wrong, the second
// if reading does. The last one writes a tree that came from text instead of one built in code.
TEST(ConfigTree, FullTreeRoundTripsByteForByte)
{
    EXPECT_EQ(ConfigCodec::encode(fullConfig()), fullConfigJson);
    const Config decoded = ConfigCodec::decode(fullConfigJson);
    EXPECT_EQ(decoded, fullConfig());
    EXPECT_EQ(ConfigCodec::encode(decoded), fullConfigJson);
}

TEST(ConfigTree, KeyOrderAndSpacingOfTheFileDoNotMatter)
{
    // nlohmann::json sorts the keys of an object, so the parts parsed and dumped here come out in
    // alphabetical order, whatever their order in fullConfigJson. The indents of 2, 4 and none
    // vary the white space, and the escaped slashes in path have to read as plain ones.
    const std::string reordered = R"json(
        { "urlRecentItems" : [ "http://radio.example/live", "https://a.example/b?c=d" ],
          "mediaLibrary" : { "sortOrder" : { "Ärtist" : -1, "title" : 0, "album" : 2 },
                             "sortAscending" : false, "sortType" : "artist",
                             "path" : "\/home\/u\/Music\/Library.kmldb" },
          "values" : )json" + nlohmann::json::parse(fullConfigJson)["values"].dump(2) +
                                  R"json(,
          "sound" : )json" + nlohmann::json::parse(fullConfigJson)["sound"].dump(4) +
                                  R"json(,
          "common" : )json" + nlohmann::json::parse(fullConfigJson)["common"].dump() +
                                  "}\n";
    // Equal text means that the encoder uses its own key order and spacing and takes over nothing
    // of how the file was laid out.
    EXPECT_EQ(ConfigCodec::encode(ConfigCodec::decode(reordered)), fullConfigJson);
}

TEST(ConfigTree, MissingOrNullOptionalsAreNone)
{
    // The first value takes the key out, the second leaves it in place with null. Both have to
    // read as an empty optional, and the four keys are changed together in the same text.
    for (const auto& value : {removed, nlohmann::json(nullptr)}) {
        std::string json = fullConfigJson;
        for (const auto* pointer :
             {"/common/skin", "/common/playlistActiveItem", "/urlRecentItems", "/mediaLibrary/path"})
            json = changed(json, pointer, value);
        const Config c = ConfigCodec::decode(json);
        EXPECT_FALSE(c.common.skin);
        EXPECT_FALSE(c.common.playlistActiveItem);
        EXPECT_FALSE(c.urlRecentItems);
        EXPECT_FALSE(c.mediaLibrary.path);
        // Everything else is still read from the file.
        EXPECT_EQ(c.common.fontName, "DejaVu \"Sans\"");
        EXPECT_EQ(c.values, fullConfig().values);
    }
}

// The library's hidden columns: written only when there are some, read back
// in their order, none when the key is missing or null; a value of another
// type is refused like every other field's.
TEST(ConfigTree, HiddenLibraryColumnsRoundTrip)
{
    // fullConfig() itself has no hidden columns, which is why they are set here and why the
    // unchanged sample can serve below for the case where the key isn't written.
    Config config = fullConfig();
    config.mediaLibrary.hiddenColumns = {"genre", "filePath"};
    const std::string json = ConfigCodec::encode(config);
    EXPECT_NE(json.find(R"json("hiddenColumns":["genre","filePath"])json"), std::string::npos) << json;
    EXPECT_EQ(ConfigCodec::decode(json), config);
    EXPECT_EQ(ConfigCodec::encode(fullConfig()).find("hiddenColumns"), std::string::npos);
    for (const auto& value : {removed, nlohmann::json(nullptr)})
        EXPECT_TRUE(ConfigCodec::decode(changed(json, "/mediaLibrary/hiddenColumns", value))
                        .mediaLibrary.hiddenColumns.empty());
    // A number is no list, and a list of numbers is no list of names, so the elements have to be
    // checked as well as the container. The braces {1, 2} become a JSON array, because an object
    // would need pairs that begin with a string.
    EXPECT_THROW(ConfigCodec::decode(changed(json, "/mediaLibrary/hiddenColumns", 3)), ConfigDecodeError);
    EXPECT_THROW(ConfigCodec::decode(changed(json, "/mediaLibrary/hiddenColumns", {1, 2})), ConfigDecodeError);
}

TEST(ConfigTree, AFileWithoutTheOutputChoiceLoadsWithTheAutomaticOne)
{
    // A file of an earlier version has no outputDevice: it loads, the other
    // sound values as they are, and is written back without the key.
    const std::string older = changed(fullConfigJson, "/sound/outputDevice", removed);
    const Config c = ConfigCodec::decode(older);
    EXPECT_EQ(c.sound.outputDevice, QString());
    EXPECT_EQ(c.sound.dsdPlayMode, DsdPlayModeConfig::dopAA);
    EXPECT_EQ(c.sound.volume, 150);
    // Parsing the written text again lets the check look into sound alone, where count() gives 0
    // for a key that is absent.
    EXPECT_EQ(nlohmann::json::parse(ConfigCodec::encode(c))["sound"].count("outputDevice"), 0u);
    // Null counts as a missing key here, while a number or an array in the same place rejects the
    // file, as the table of bad fields below shows.
    EXPECT_EQ(ConfigCodec::decode(changed(fullConfigJson, "/sound/outputDevice", nullptr)).sound.outputDevice,
              QString());
    // Each kind of choice is kept as it is.
    for (const char* choice : {"pulse", "none", "alsa:hw:1,0", "capture:/tmp/a b.wav", "hw:CARD=DAC,DEV=0"}) {
        // The choice is plain text to the codec: colons, commas, spaces and slashes aren't taken
        // apart, so each of these comes back character for character.
        Config chosen = fullConfig();
        chosen.sound.outputDevice = QString::fromUtf8(choice);
        EXPECT_EQ(ConfigCodec::decode(ConfigCodec::encode(chosen)).sound.outputDevice, choice);
    }
}

TEST(ConfigTree, AFileWithoutTheReplayGainSettingsLoadsWithTheirDefaults)
{
    // A file of an earlier version has no replayGain: it loads with ReplayGain
    // off, the other sound values as they are; written back, it has the key.
    for (const auto& value : {removed, nlohmann::json(nullptr)}) {
        // The object may be missing or null as a whole, but one that is there has to have its
        // mode: the table of bad fields expects an error at sound.replayGain.mode when only that
        // key is taken out.
        const Config c = ConfigCodec::decode(changed(fullConfigJson, "/sound/replayGain", value));
        EXPECT_EQ(c.sound.replayGain, ReplayGainConfig{});
        EXPECT_EQ(c.sound.replayGain.mode, ReplayGainModeConfig::off);
        EXPECT_TRUE(c.sound.replayGain.preventClipping);
        EXPECT_EQ(c.sound.outputDevice, QStringLiteral("alsa:hw:CARD=PCH,DEV=0"));
        EXPECT_EQ(c.sound.volume, 150);
        EXPECT_EQ(nlohmann::json::parse(ConfigCodec::encode(c))["sound"]["replayGain"]["mode"], "off");
    }
    // Each mode is kept as it is.
    for (const ReplayGainModeConfig mode : allReplayGainModeConfigs) {
        // The loop runs over allReplayGainModeConfigs, so a mode added to that list is checked
        // here without a change to this test.
        Config chosen = fullConfig();
        chosen.sound.replayGain.mode = mode;
        EXPECT_EQ(ConfigCodec::decode(ConfigCodec::encode(chosen)).sound.replayGain.mode, mode);
    }
}

TEST(ConfigTree, UnknownKeysAreIgnoredAndNotWrittenBack)
{
    // The extra keys sit at different depths and hold different JSON types, null among them. Being
    // ignored means that neither the name nor the type of the value can cause an error.
    std::string json = fullConfigJson;
    // The outer braces hold one pair that begins with a string, so nlohmann::json makes an object
    // of them, with the array of three numbers under nested.
    json = changed(json, "/extra", {{"nested", {1, 2, 3}}});
    json = changed(json, "/common/extraFlag", true);
    json = changed(json, "/sound/extra", "x");
    json = changed(json, "/values/0/extra", nullptr);
    // This pointer leads to the first value of the first entity of the first record, so the rule
    // is tested for the nested records too.
    json = changed(json, "/values/0/entities/0/values/0/extra", 1);
    json = changed(json, "/mediaLibrary/extra", 2.5);
    EXPECT_EQ(ConfigCodec::encode(ConfigCodec::decode(json)), fullConfigJson);
}

// The general settings as a later version would hold them: one more field.
struct CommonConfigWithANewKey : CommonConfig {
    // This initializer is the default that decoding has to give for a file without the key.
    bool throwAwayFlag = true;
};

// The fields are rows of a table: extending() takes over the rows of CommonConfig for the derived
// type and add() puts in one more. The table is used directly, not through ConfigCodec, so an
// error path starts at the field itself, throwAwayFlag and not common.throwAwayFlag.
TEST(ConfigTree, AKeyAddedAsOneRowKeepsOlderFilesReadable)
{
    // A file written before the key existed: every field differs from its
    // default.
    const nlohmann::json olderFile = nlohmann::json::parse(fullConfigJson)["common"];
    // If the sample already had the key, the checks for an older file would prove nothing, so the
    // test stops here in that case.
    ASSERT_FALSE(olderFile.contains("throwAwayFlag"));

    const auto fields = ConfigFields<CommonConfigWithANewKey>::extending(CommonConfig::fields())
                            .add("throwAwayFlag", &CommonConfigWithANewKey::throwAwayFlag);
    CommonConfigWithANewKey decoded;
    // Set to the opposite of its default first. A decoder that merely skipped a missing key would
    // leave false here, and the check for true below would fail.
    decoded.throwAwayFlag = false;
    ASSERT_NO_THROW(fields.decode(olderFile, decoded));
    EXPECT_EQ(static_cast<const CommonConfig&>(decoded), fullConfig().common);
    EXPECT_TRUE(decoded.throwAwayFlag) << "a missing key takes the field's default";

    // The new key is written, read back, and still read strictly.
    nlohmann::ordered_json written;
    fields.encode(written, decoded);
    // The count goes up by exactly one, so taking over the rows of CommonConfig dropped none of
    // the keys that the sample holds.
    EXPECT_EQ(written.size(), olderFile.size() + 1);
    auto newerFile = nlohmann::json::parse(written.dump());
    newerFile["throwAwayFlag"] = false;
    fields.decode(newerFile, decoded);
    EXPECT_FALSE(decoded.throwAwayFlag);
    EXPECT_EQ(static_cast<const CommonConfig&>(decoded), fullConfig().common);
    // A row that isn't required may be missing from the file, but a value that is present must
    // have the right type; the text isn't turned into a flag.
    newerFile["throwAwayFlag"] = "no";
    try {
        fields.decode(newerFile, decoded);
        // Reached only if decode() returned. Without it, a decoder that accepts the string would
        // pass the test in silence.
        ADD_FAILURE() << "decoded a string as a Bool";
    } catch (const ConfigDecodeError& e) {
        EXPECT_EQ(e.path(), "throwAwayFlag");
    }

    // Declared required, the same row rejects every older file.
    const auto requiredFields = ConfigFields<CommonConfigWithANewKey>::extending(CommonConfig::fields())
                                    .add("throwAwayFlag", &CommonConfigWithANewKey::throwAwayFlag,
                                         FieldPresence::required);
    EXPECT_THROW(requiredFields.decode(olderFile, decoded), ConfigDecodeError);
}

TEST(ConfigTree, IntegersLoadUnclampedAndExactly)
{
    struct Case {
        // Kept as JSON and not as an integer, so that a case can say how the number is written:
        // 50.0 is stored as a floating-point value, 50 as an integer.
        nlohmann::json written;
        std::int64_t read;
    };
    // The two limits show that integers don't take a detour through double. A double has 53
    // significant bits, so the largest 64-bit value, 2^63 - 1, would be rounded up to 2^63 and no
    // longer fit.
    const std::vector<Case> cases = {
        {150, 150},
        {-300, -300},
        {50.0, 50}, // a whole number written with a fraction part is still that integer
        {5e1, 50},
        {-0.0, 0},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        const Config config = ConfigCodec::decode(changed(fullConfigJson, "/sound/volume", c.written));
        EXPECT_EQ(config.sound.volume, c.read) << c.written.dump();
    }
}

TEST(ConfigTree, RejectsTheWholeFileForOneBadField)
{
    struct BadField {
        std::string pointer;
        nlohmann::json value;
        // Written with dots and zero-based brackets where the pointer has slashes: /values/0/uuid
        // becomes values[0].uuid. For a missing key the path names that key, not the object that
        // lacks it.
        std::string errorPath;
    };
    // Three of the volumes are out of range: 9223372036854775808 is 2^63, one more than a signed
    // 64-bit integer holds, -1.9e19 lies below its minimum of about -9.2e18, and 1e300 far above
    // its maximum. The range has to be checked before the conversion, since C++ leaves converting
    // such a floating-point value to an integer undefined. 50.5 is in range but not whole.
    const std::vector<BadField> cases = {

        {"/common", removed, "common"},
        {"/sound", nullptr, "sound"},
        {"/values", removed, "values"},
        {"/mediaLibrary", removed, "mediaLibrary"},
        {"/common", nlohmann::json::array(), "common"},
        {"/values", nlohmann::json::object(), "values"},
        {"/common/fontName", removed, "common.fontName"},
        {"/common/fontName", nullptr, "common.fontName"},
        {"/common/fontName", 5, "common.fontName"},
        {"/common/alwaysOnTop", 1, "common.alwaysOnTop"},
        {"/common/alwaysOnTop", "true", "common.alwaysOnTop"},
        {"/common/skin", 5, "common.skin"},
        {"/common/playlistActiveItem", "3", "common.playlistActiveItem"},
        {"/common/playlistActiveItem", 3.5, "common.playlistActiveItem"},
        {"/common/playlistTextSize", true, "common.playlistTextSize"},
        {"/common/updateChannel", "beta", "common.updateChannel"},
        {"/common/updateChannel", "BETA", "common.updateChannel"},
        {"/common/updateChannel", 1, "common.updateChannel"},
        {"/sound/volume", "50", "sound.volume"},
        {"/sound/volume", 50.5, "sound.volume"},
        {"/sound/volume", true, "sound.volume"},
        {"/sound/volume", 9223372036854775808ull, "sound.volume"},
        {"/sound/volume", -1.9e19, "sound.volume"},
        {"/sound/volume", 1e300, "sound.volume"},
        {"/sound/balance", nlohmann::json::array({0}), "sound.balance"},
        {"/sound/dsdPlayMode", "convert to PCM", "sound.dsdPlayMode"},
        {"/sound/dsdPlayMode", "DSD over PCM", "sound.dsdPlayMode"},
        {"/sound/outputDevice", 1, "sound.outputDevice"},
        {"/sound/outputDevice", nlohmann::json::array({"pulse"}), "sound.outputDevice"},
        {"/sound/replayGain", "track", "sound.replayGain"},
        {"/sound/replayGain/mode", "Track", "sound.replayGain.mode"},
        {"/sound/replayGain/mode", removed, "sound.replayGain.mode"},
        {"/sound/replayGain/preamp", "3 dB", "sound.replayGain.preamp"},
        {"/sound/replayGain/untaggedPreamp", nullptr, "sound.replayGain.untaggedPreamp"},
        {"/sound/replayGain/preventClipping", 1, "sound.replayGain.preventClipping"},
        {"/values/0/uuid", removed, "values[0].uuid"},
        {"/values/0/entities/0/values/0/value", 7, "values[0].entities[0].values[0].value"},
        {"/values/1/values", nullptr, "values[1].values"},
        {"/values/1", "x", "values[1]"},
        {"/mediaLibrary/sortOrder/album", 2.5, "mediaLibrary.sortOrder.album"},
        {"/mediaLibrary/sortOrder/album", "2", "mediaLibrary.sortOrder.album"},
        {"/mediaLibrary/sortOrder", nlohmann::json::array(), "mediaLibrary.sortOrder"},
        {"/mediaLibrary/sortAscending", removed, "mediaLibrary.sortAscending"},
        {"/mediaLibrary/path", false, "mediaLibrary.path"},
        {"/urlRecentItems", "http://x", "urlRecentItems"},
        {"/urlRecentItems/1", 1, "urlRecentItems[1]"},
    };
    for (const auto& bad : cases) {
        const std::string json = changed(fullConfigJson, bad.pointer, bad.value);
        // All cases run in one loop, so the trace has to say which one failed. The value removed
        // is a discarded JSON value and is told apart here to be shown in words.
        SCOPED_TRACE(bad.pointer + " = " + (bad.value.is_discarded() ? "(removed)" : bad.value.dump()));
        try {
            ConfigCodec::decode(json);
            ADD_FAILURE() << "decoded";
        } catch (const ConfigDecodeError& e) {
            // Only ConfigDecodeError is caught, so an exception of another type leaves the loop
            // and fails the test as well.
            EXPECT_EQ(e.path(), bad.errorPath) << e.what();
        }
    }
}

TEST(ConfigTree, RejectsTextThatIsNotATree)
{
    // The brackets are all closed, so this is valid JSON that is merely very deep and of the wrong
    // type. A reader that called itself once per level could run out of stack here, which no
    // handler could turn into a ConfigDecodeError.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    std::string badUtf8 = fullConfigJson;
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so putting them in place of the six
    // letters spoils the encoding while the JSON around them stays well formed.
    badUtf8.replace(badUtf8.find("DejaVu"), 6, "\xff\xfe");
    // The list runs from text that doesn't parse, through JSON of another type, to objects without
    // the required parts. One character less and one character more than the good text are both
    // refused, so neither a cut end nor trailing text gets through.
    const std::vector<std::string> texts = {
        "",
        " ",
        "{",
        "nul",
        "[]",
        "42",
        "\"config\"",
        "{}",
        R"j({"unknown":1})j",
        fullConfigJson.substr(0, fullConfigJson.size() / 2),
        fullConfigJson.substr(0, fullConfigJson.size() - 1),
        fullConfigJson + "x",
        badUtf8,
        deep,
    };
    // A failure is reported by index and not by text, as the deep text alone has 400000
    // characters.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_THROW(ConfigCodec::decode(texts[i]), ConfigDecodeError) << "case " << i;
}

// These texts are what the file holds. Changing one makes files with the old spelling unreadable,
// because an unknown spelling rejects the file and doesn't fall back to a default.
TEST(ConfigTree, EnumerationsUseTheirExactRawValues)
{
    EXPECT_EQ(rawValue(UpdateChannelConfig::stable), "Stable");
    EXPECT_EQ(rawValue(UpdateChannelConfig::beta), "Beta");
    EXPECT_EQ(rawValue(DsdPlayModeConfig::pcm), "Convert to PCM");
    EXPECT_EQ(rawValue(DsdPlayModeConfig::dop), "DSD over PCM 1.0");
    EXPECT_EQ(rawValue(DsdPlayModeConfig::dopAA), "DSD over PCM (Audio Adapter mode)");
    // Each value goes out as text and comes back. If two values shared a text, the lookup could
    // return only one of them and the other would fail here.
    for (const auto c : allUpdateChannelConfigs)
        EXPECT_EQ(updateChannelConfigFromRawValue(rawValue(c)), c);
    for (const auto m : allDsdPlayModeConfigs)
        EXPECT_EQ(dsdPlayModeConfigFromRawValue(rawValue(m)), m);
    EXPECT_EQ(allUpdateChannelConfigs.front(), UpdateChannelConfig::stable);
    EXPECT_EQ(allDsdPlayModeConfigs.back(), DsdPlayModeConfig::dopAA);
    // Near misses in case and spacing: the lookup neither trims nor ignores case, and it answers
    // with an empty result instead of throwing.
    for (const auto* raw : {"beta", "stable", " Beta", ""})
        EXPECT_FALSE(updateChannelConfigFromRawValue(raw)) << raw;
    for (const auto* raw : {"convert to pcm", "DSD over PCM 1.0 ", "dop"})
        EXPECT_FALSE(dsdPlayModeConfigFromRawValue(raw)) << raw;

    // The inner call sets the channel and its result is the input of the outer one. The sample has
    // dopAA as its play mode, so reading dop shows that the edited text was used.
    const Config c = ConfigCodec::decode(
        changed(changed(fullConfigJson, "/common/updateChannel", "Beta"), "/sound/dsdPlayMode", "DSD over PCM 1.0"));
    EXPECT_EQ(c.common.updateChannel, UpdateChannelConfig::beta);
    EXPECT_EQ(c.sound.dsdPlayMode, DsdPlayModeConfig::dop);
}

TEST(ConfigTree, CopiesAreIndependentIncludingTheSharedFlags)
{
    Config a = fullConfig();
    Config b = a;
    // Checked before the edits, so that the difference found afterwards can come only from the
    // four assignments to b.
    EXPECT_EQ(a, b);
    b.common.playlistManuallyAdvanced = false;
    b.sound.dsdPlayMode = DsdPlayModeConfig::pcm;
    b.sound.equalizerAutoEnable = false;
    // The deepest of the edits: if the copies shared their lists, the new value would show up in a
    // as well.
    b.values[0].values[0].value = "0";
    EXPECT_TRUE(a.common.playlistManuallyAdvanced);
    EXPECT_EQ(a.sound.dsdPlayMode, DsdPlayModeConfig::dopAA);
    EXPECT_TRUE(a.sound.equalizerAutoEnable);
    EXPECT_EQ(a.values[0].values[0].value, "2");
    EXPECT_NE(a, b);
    // Assignment is tested apart from the copy construction above, and onto a tree that already
    // holds other values.
    a = b;
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace kavio
