// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/OldConfigEqPresetModel.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace kavio {

// Enumerations of the previous settings format, stored as their case names.
// The order of the cases matters: the migration writes a case's position.
enum class OldConfigDisplayType { digital, analog };
enum class OldConfigVisualizerType { spectrum, oscilloscope, none };
enum class OldConfigSpectrumType { normal, fire, line };
enum class OldConfigSpectrumBandsType { thin, thick };
enum class OldConfigOscilloscopeType { dot, line, solid };

// The previous settings format: one flat JSON object in "KaVio.config".
// Only ever read. Every one of the 44 keys is required; a missing key, a
// null, a value of another JSON type or an unknown enumeration name makes
// the whole file unreadable. Window positions are bottom-left corners.
struct OldConfigModel {
    QString skinFileName;
    bool playerAlwaysOnTop = false;
    bool sendAnonymousStatistic = false;
    bool snapWindows = false;
    double snapDistance = 0;
    float volume = 0;
    float balance = 0;
    bool doubleSized = false;
    bool dimTitleBar = false;
    bool closeOnCloseButtonPressed = false;
    QPointF playerPosition;
    bool playerShaded = false;
    OldConfigDisplayType mainTitleDisplayType = OldConfigDisplayType::digital;
    bool mainTitleDisplaySmoothScrolling = false;
    bool timerDisplayIsMinus = false;
    bool useStyledCursors = false;
    bool alwaysShowClutterBar = false;
    bool antialiasFonts = false;
    OldConfigVisualizerType visualizerType = OldConfigVisualizerType::spectrum;
    OldConfigSpectrumType spectrumType = OldConfigSpectrumType::normal;
    OldConfigSpectrumBandsType spectrumBandsType = OldConfigSpectrumBandsType::thin;
    bool spectrumPeaksEnabled = false;
    double analyzerFalloff = 0;
    double peaksFalloff = 0;
    OldConfigOscilloscopeType oscilloscopeType = OldConfigOscilloscopeType::dot;
    bool repeatPlaylist = false;
    bool shufflePlaylist = false;
    std::int64_t tracksOffset = 0;
    bool showNumbersInPlaylist = false;
    bool manualPlaylistAdvance = false;
    bool convert20ToSpace = false;
    bool convertUnderscoreToSpace = false;
    std::int64_t playlistFontSize = 0;
    bool playlistOldSchoolStyleButtons = false;
    bool playlistHidden = false;
    bool playlistShaded = false;
    QPointF playlistPosition;
    QSizeF playlistSize;
    bool equalizerEnabled = false;
    bool equalizerAutoMode = false;
    OldConfigEqPresetModel eqPreset;
    bool equalizerHidden = false;
    bool equalizerShaded = false;
    QPointF equalizerPosition;

    bool operator==(const OldConfigModel&) const = default;
};

// Throws ConfigDecodeError.
void from_json(const nlohmann::json& j, OldConfigModel& model);

} // namespace kavio
