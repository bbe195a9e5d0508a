// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsSamples.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kavio::test {

// Supplies the sample data that settings tests compare against: a filled Config tree, JSON texts
// for that tree and for a default one, a document in the older flat format, and helpers that edit
// JSON or move raw bytes to and from disk. fullConfig() and fullConfigJson hold the same values in
// two forms, so a change to one needs the same change in the other. changed() and oldConfig()
// return fresh values on each call and leave the shared texts alone. Both texts are built during
// dynamic initialization, so static initializers in other translation units must not read them.
Config fullConfig()
{
    Config c;
    c.common.checkUpdatesAutomatically = false;
    c.common.updateChannel = UpdateChannelConfig::stable;
    c.common.enqueueFilesOnDoubleClick = true;
    c.common.closeOnCloseButtonPressed = true;
    c.common.recycleDeletedFiles = false;
    c.common.notificationOnChangeSong = false;
    c.common.sendAnonymousStatistics = false;
    c.common.skin = QStringLiteral("Bento Ünicode.wsz");
    c.common.alwaysOnTop = true;
    c.common.doubleSized = true;
    c.common.timeLeftMode = true;
    c.common.shuffleEnabled = true;
    c.common.repeatingEnabled = true;
    c.common.playlistTextSize = 9;
    c.common.playlistActiveItem = 3;
    c.common.playlistManuallyAdvanced = true;
    c.common.showPlaylistNumbers = false;
    c.common.showZeroPadNumbers = true;
    c.common.useSkinFont = true;
    c.common.fontName = QStringLiteral("DejaVu \"Sans\"");
    c.sound.volume = 150;
    c.sound.balance = -300;
    c.sound.equalizerEnable = true;
    c.sound.equalizerAutoEnable = true;
    // The JSON text spells this enumerator "DSD over PCM (Audio Adapter mode)", so the stored word
    // is not the C++ name.
    c.sound.dsdPlayMode = DsdPlayModeConfig::dopAA;
    c.sound.outputDevice = QStringLiteral("alsa:hw:CARD=PCH,DEV=0");
    c.sound.replayGain.mode = ReplayGainModeConfig::album;
    c.sound.replayGain.preamp = 3.5;
    // 3.5 and -6.25 are exact in binary floating point, so they print back digit for digit and the
    // text comparison can't fail on rounding.
    c.sound.replayGain.untaggedPreamp = -6.25;
    c.sound.replayGain.preventClipping = false;
    // The first entry fills both levels: one entity with two name/value pairs, and one pair
    // directly under the entry. The second has neither, and the JSON text still writes both of its
    // lists as [].
    c.values = {
        {"91064DC5-113F-4F22-981D-E690026D96B9",
         {{"BB22BA94-050A-4277-B177-611C558CD661", {{"origin", "(10.0, 20.5)"}, {"shaded", "true"}}}},
         {{"visualizerType", "2"}}},
        {"empty", {}, {}},
    };
    c.mediaLibrary.path = QStringLiteral("/home/u/Music/Library.kmldb");
    c.mediaLibrary.sortType = QStringLiteral("artist");
    c.mediaLibrary.sortAscending = false;
    // The keys are given out of order on purpose for the comparison: the JSON text has them as
    // album, title, Ärtist, since Ä sorts after the ASCII letters.
    c.mediaLibrary.sortOrder = {{"title", 0}, {"album", 2}, {"Ärtist", -1}};
    c.urlRecentItems = QStringList{"http://radio.example/live", "https://a.example/b?c=d"};
    return c;
}

// The "json" delimiter is needed because the data itself contains a closing parenthesis followed
// by a quote, as in "(10.0, 20.5)", which would end a plain raw string early. The pieces join with
// nothing between them, so each must carry its own commas and no stray space. The const string is
// visible to other translation units only because the included header declares it extern.
const std::string fullConfigJson =
    R"json({"common":{"checkUpdatesAutomatically":false,"updateChannel":"Stable","enqueueFilesOnDoubleClick":true,)json"
    R"json("closeOnCloseButtonPressed":true,"recycleDeletedFiles":false,"notificationOnChangeSong":false,)json"
    R"json("sendAnonymousStatistics":false,"skin":"Bento Ünicode.wsz","alwaysOnTop":true,"doubleSized":true,)json"
    R"json("timeLeftMode":true,"shuffleEnabled":true,"repeatingEnabled":true,"playlistTextSize":9,)json"
    R"json("playlistActiveItem":3,"playlistManuallyAdvanced":true,"showPlaylistNumbers":false,)json"
    R"json("showZeroPadNumbers":true,"useSkinFont":true,"fontName":"DejaVu \"Sans\""},)json"
    R"json("sound":{"volume":150,"balance":-300,"equalizerEnable":true,"equalizerAutoEnable":true,)json"
    R"json("dsdPlayMode":"DSD over PCM (Audio Adapter mode)","outputDevice":"alsa:hw:CARD=PCH,DEV=0",)json"
    R"json("replayGain":{"mode":"album","preamp":3.5,"untaggedPreamp":-6.25,"preventClipping":false}},)json"
    R"json("values":[{"uuid":"91064DC5-113F-4F22-981D-E690026D96B9","entities":[{"uuid":)json"
    R"json("BB22BA94-050A-4277-B177-611C558CD661","values":[{"name":"origin","value":"(10.0, 20.5)"},)json"
    R"json({"name":"shaded","value":"true"}]}],"values":[{"name":"visualizerType","value":"2"}]},)json"
    R"json({"uuid":"empty","entities":[],"values":[]}],)json"
    R"json("mediaLibrary":{"path":"/home/u/Music/Library.kmldb","sortType":"artist","sortAscending":false,)json"
    R"json("sortOrder":{"album":2,"title":0,"Ärtist":-1}},)json"
    R"json("urlRecentItems":["http://radio.example/live","https://a.example/b?c=d"]})json";

// Unset optionals are left out: skin, playlistActiveItem, outputDevice, the library path and
// urlRecentItems have no key here. Empty containers are still written, as "values":[] and
// "sortOrder":{}. Whole floating-point numbers keep their fraction, as in 0.0.
const std::string defaultConfigJson =
    R"json({"common":{"checkUpdatesAutomatically":true,"updateChannel":"Beta","enqueueFilesOnDoubleClick":false,)json"
    R"json("closeOnCloseButtonPressed":false,"recycleDeletedFiles":true,"notificationOnChangeSong":true,)json"
    R"json("sendAnonymousStatistics":true,"alwaysOnTop":false,"doubleSized":false,"timeLeftMode":false,)json"
    R"json("shuffleEnabled":false,"repeatingEnabled":false,"playlistTextSize":12,)json"
    R"json("playlistManuallyAdvanced":false,"showPlaylistNumbers":true,"showZeroPadNumbers":false,)json"
    R"json("useSkinFont":false,"fontName":"Arial"},)json"
    R"json("sound":{"volume":50,"balance":0,"equalizerEnable":false,"equalizerAutoEnable":false,)json"
    R"json("dsdPlayMode":"Convert to PCM",)json"
    R"json("replayGain":{"mode":"off","preamp":0.0,"untaggedPreamp":0.0,"preventClipping":true}},"values":[],)json"
    R"json("mediaLibrary":{"sortType":"title","sortAscending":true,"sortOrder":{}}})json";

// Works on parsed JSON rather than on the text, so malformed input throws. With fullConfigJson,
// "/sound/volume" and 10, the result differs only in "volume":10. A key that doesn't exist yet is
// added at the end of its object.
std::string changed(const std::string& json, const std::string& pointer, const nlohmann::json& value)
{
    // ordered_json keeps the keys in file order; plain nlohmann::json would sort them, and the
    // result would no longer match the sample texts.
    auto j = nlohmann::ordered_json::parse(json);
    const nlohmann::ordered_json::json_pointer p(pointer);
    // A discarded value serves as the removal mark because null is a legitimate value to store.
    // For "/sound/volume" the parent is "/sound" and the last token "volume" is erased from it;
    // for a top-level key the parent is the whole document.
    if (value.is_discarded())
        j[p.parent_pointer()].erase(p.back());
    else
        j[p] = value;
    return j.dump();
}

nlohmann::json oldConfig(const nlohmann::json& overrides)
{
    // A braced list becomes an object only if every element is a pair starting with a string; that
    // is why eqPreset turns into an object while {100, 500} and the presets list become arrays.
    nlohmann::json j = {
        {"skinFileName", "Base"},
        {"playerAlwaysOnTop", false},
        {"sendAnonymousStatistic", true},
        {"snapWindows", true},
        {"snapDistance", 10.0},
        {"volume", 75.0},
        {"balance", 0.0},
        {"doubleSized", false},
        {"dimTitleBar", true},
        {"closeOnCloseButtonPressed", true},
        {"playerPosition", {100, 500}},
        {"playerShaded", false},
        {"mainTitleDisplayType", "digital"},
        {"mainTitleDisplaySmoothScrolling", true},
        {"timerDisplayIsMinus", false},
        {"useStyledCursors", true},
        {"alwaysShowClutterBar", true},
        {"antialiasFonts", false},
        {"visualizerType", "spectrum"},
        {"spectrumType", "normal"},
        {"spectrumBandsType", "thin"},
        {"spectrumPeaksEnabled", true},
        {"analyzerFalloff", 2.0},
        {"peaksFalloff", 1.0},
        {"oscilloscopeType", "line"},
        {"repeatPlaylist", false},
        {"shufflePlaylist", false},
        {"tracksOffset", 0},
        {"showNumbersInPlaylist", true},
        {"manualPlaylistAdvance", false},
        {"convert20ToSpace", true},
        {"convertUnderscoreToSpace", true},
        {"playlistFontSize", 10},
        {"playlistOldSchoolStyleButtons", false},
        {"playlistHidden", false},
        {"playlistShaded", false},
        {"playlistPosition", {0, 100}},
        {"playlistSize", {275, 232}},
        {"equalizerEnabled", true},
        {"equalizerAutoMode", true},
        {"eqPreset", {{"name", "Rock"}, {"preamp", 31.0}, {"presets", {40, 36, 27, 20, 24, 31, 40, 44, 44, 44}}}},
        {"equalizerHidden", false},
        {"equalizerShaded", false},
        {"equalizerPosition", {0, 384}},
    };
    // Each override replaces the whole value under its key without merging, so overriding eqPreset
    // must supply all of its parts. A key that isn't in the list above is added.
    for (const auto& [key, value] : overrides.items())
        j[key] = value;
    return j;
}

std::string readBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line ends from being translated on Windows, so the string holds exactly
    // what is on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can't read " + path.string());
    // The default-constructed iterator marks the end of the stream; an empty file gives an empty
    // string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // If opening failed, the stream is already in a failed state and write() does nothing, so the
    // single check below also covers a missing directory or a denied open.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("can't write " + path.string());
}

} // namespace kavio::test
