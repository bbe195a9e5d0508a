// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OldConfigModel.h"

#include "settings/JsonObjectReader.h"

#include <array>
#include <string_view>

namespace kavio {

namespace {

using Json = nlohmann::json;

// An enumeration stored by case name; `names` lists the cases in order.
template <typename E, std::size_t N>
auto caseNamed(const std::array<std::string_view, N>& names, const char* kind)
{
    // The returned decoder refers to the name table instead of copying it, so the table must
    // outlive it. The tables below are namespace-scope constants and do.
    return [&names, kind](const Json& value) {
        const std::string name = JsonObjectReader::toString(value).toStdString();
        // The index of the matching name becomes the enumeration value: "fire" is at index 1 in
        // spectrumTypes and so gives OldConfigSpectrumType::fire. The comparison is exact and
        // case-sensitive.
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name)
                return static_cast<E>(i);
        throw ConfigDecodeError(JsonObjectReader::quoted(QString::fromStdString(name)) + " is not " + kind);
    };
}

// Each of these tables must list its names in the same order as the enumeration in the header,
// since only the position links the two. A swapped pair would compile and silently decode to the
// wrong case.
constexpr std::array<std::string_view, 2> displayTypes{"digital", "analog"};
constexpr std::array<std::string_view, 3> visualizerTypes{"spectrum", "oscilloscope", "none"};
constexpr std::array<std::string_view, 3> spectrumTypes{"normal", "fire", "line"};
constexpr std::array<std::string_view, 2> spectrumBandsTypes{"thin", "thick"};
// "line" is also in spectrumTypes, but at index 2 rather than 1, so each field has to be given its
// own table.
constexpr std::array<std::string_view, 3> oscilloscopeTypes{"dot", "line", "solid"};

// A point or size: an array of exactly two numbers.
std::array<double, 2> pair(const Json& value)
{
    // toArray rejects anything but an array and adds the index of an element that is not a number
    // to the error path.
    const auto numbers = JsonObjectReader::toArray(value, JsonObjectReader::toNumber);
    // Checked before indexing, so an empty or one-element array fails with its count instead of
    // being read out of bounds.
    if (numbers.size() != 2)
        throw ConfigDecodeError("expected two numbers, found " + std::to_string(numbers.size()));
    return {numbers[0], numbers[1]};
}

QPointF point(const Json& value)
{
    const auto [x, y] = pair(value);
    return {x, y};
}

// The order in the file is width, then height.
QSizeF size(const Json& value)
{
    const auto [width, height] = pair(value);
    return {width, height};
}

} // namespace

// Reads the keys one after another into m, and the first faulty one ends the decoding. By then the
// earlier fields are already overwritten, so a caller should discard m after an exception.
void from_json(const Json& j, OldConfigModel& m)
{
    const JsonObjectReader o(j);
    m.skinFileName = o.string("skinFileName");
    m.playerAlwaysOnTop = o.boolean("playerAlwaysOnTop");
    m.sendAnonymousStatistic = o.boolean("sendAnonymousStatistic");
    // ConfigMigration does not use this value, nor several others below such as tracksOffset and
    // equalizerEnabled. They are still read because reading is what enforces that the key is
    // present and has the right type.
    m.snapWindows = o.boolean("snapWindows");
    m.snapDistance = o.number("snapDistance");
    m.volume = o.floatNumber("volume");
    m.balance = o.floatNumber("balance");
    m.doubleSized = o.boolean("doubleSized");
    m.dimTitleBar = o.boolean("dimTitleBar");
    m.closeOnCloseButtonPressed = o.boolean("closeOnCloseButtonPressed");
    // The point decoder runs inside field, so a bad coordinate is reported with its index under
    // "playerPosition".
    m.playerPosition = o.field("playerPosition", point);
    m.playerShaded = o.boolean("playerShaded");
    // The enumeration type is given explicitly, while the table size is deduced from the argument.
    m.mainTitleDisplayType = o.field("mainTitleDisplayType",
                                     caseNamed<OldConfigDisplayType>(displayTypes, "a display type"));
    m.mainTitleDisplaySmoothScrolling = o.boolean("mainTitleDisplaySmoothScrolling");
    m.timerDisplayIsMinus = o.boolean("timerDisplayIsMinus");
    m.useStyledCursors = o.boolean("useStyledCursors");
    m.alwaysShowClutterBar = o.boolean("alwaysShowClutterBar");
    m.antialiasFonts = o.boolean("antialiasFonts");
    m.visualizerType = o.field("visualizerType",
                               caseNamed<OldConfigVisualizerType>(visualizerTypes, "a visualizer type"));
    m.spectrumType = o.field("spectrumType", caseNamed<OldConfigSpectrumType>(spectrumTypes, "a spectrum type"));
    m.spectrumBandsType = o.field("spectrumBandsType",
                                  caseNamed<OldConfigSpectrumBandsType>(spectrumBandsTypes, "a bands type"));
    m.spectrumPeaksEnabled = o.boolean("spectrumPeaksEnabled");
    // Any number is accepted here; the limit to steps 0 to 3 is applied later by the migration,
    // which falls back to a default instead of failing.
    m.analyzerFalloff = o.number("analyzerFalloff");
    m.peaksFalloff = o.number("peaksFalloff");
    m.oscilloscopeType = o.field("oscilloscopeType",
                                 caseNamed<OldConfigOscilloscopeType>(oscilloscopeTypes, "an oscilloscope type"));
    m.repeatPlaylist = o.boolean("repeatPlaylist");
    m.shufflePlaylist = o.boolean("shufflePlaylist");
    m.tracksOffset = o.integer("tracksOffset");
    m.showNumbersInPlaylist = o.boolean("showNumbersInPlaylist");
    m.manualPlaylistAdvance = o.boolean("manualPlaylistAdvance");
    m.convert20ToSpace = o.boolean("convert20ToSpace");
    m.convertUnderscoreToSpace = o.boolean("convertUnderscoreToSpace");
    // A whole number written as 10.0 is accepted, 10.5 is not.
    m.playlistFontSize = o.integer("playlistFontSize");
    m.playlistOldSchoolStyleButtons = o.boolean("playlistOldSchoolStyleButtons");
    m.playlistHidden = o.boolean("playlistHidden");
    m.playlistShaded = o.boolean("playlistShaded");
    m.playlistPosition = o.field("playlistPosition", point);
    // Besides being carried over, the height is what the migration adds to playlistPosition to
    // find the top edge of an unshaded playlist.
    m.playlistSize = o.field("playlistSize", size);
    m.equalizerEnabled = o.boolean("equalizerEnabled");
    m.equalizerAutoMode = o.boolean("equalizerAutoMode");
    // Goes through the preset's own from_json, so an error inside it carries "eqPreset" in front
    // of the inner key.
    m.eqPreset = o.get<OldConfigEqPresetModel>("eqPreset");
    m.equalizerHidden = o.boolean("equalizerHidden");
    m.equalizerShaded = o.boolean("equalizerShaded");
    m.equalizerPosition = o.field("equalizerPosition", point);
}

} // namespace kavio
