// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/AtomicValue.h"
#include "settings/JsonSupport.h"
#include "settings/PlaylistRowOptions.h"
#include "settings/UpdateChannelConfig.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace kavio {

template <typename Record>
class ConfigFields;

// General and display settings of the settings tree (see Config). The
// fields are in the order they are written to the settings file. No field
// is validated or clamped here. Changed on the main thread only;
// `playlistManuallyAdvanced` is also read from playback threads.
struct CommonConfig {
    // Read from and written to the settings file and carried along, never
    // acted on: whether updates are looked for by themselves is the
    // AutomaticUpdateChecks setting, which the preferences show.
    bool checkUpdatesAutomatically = true;
    UpdateChannelConfig updateChannel = UpdateChannelConfig::beta;
    bool enqueueFilesOnDoubleClick = false;
    bool closeOnCloseButtonPressed = false;
    bool recycleDeletedFiles = true;
    bool notificationOnChangeSong = true;
    bool sendAnonymousStatistics = true;
    // File name (with extension) of the current skin archive in the skins
    // folder; none is the built-in skin.
    std::optional<QString> skin;
    bool alwaysOnTop = false;
    bool doubleSized = false;
    bool timeLeftMode = false;
    bool shuffleEnabled = false;
    bool repeatingEnabled = false;
    std::int64_t playlistTextSize = 12;
    // Index of the active play-queue item at the last quit.
    std::optional<std::int64_t> playlistActiveItem;
    AtomicValue<bool> playlistManuallyAdvanced = false;
    bool showPlaylistNumbers = true;
    bool showZeroPadNumbers = false;
    bool useSkinFont = false;
    QString fontName = QStringLiteral("Arial");
    // The template of an entry's text (PlaylistTitleFormat); written only
    // when it is not the default, read as the default when absent.
    QString playlistTitleFormat = PlaylistRowOptions::defaultTitleFormat;

    // The playlist fields above as the one value the skin is handed (the
    // text size kept between 0 and 65536).
    PlaylistRowOptions playlistRowOptions() const;

    // The JSON form: one row per field, in file order.
    static const ConfigFields<CommonConfig>& fields();

    bool operator==(const CommonConfig&) const = default;
};

// The optional fields are left out when none. Decoding throws
// ConfigDecodeError when a required key is missing, null or of another
// type; keys it does not know are ignored.
void to_json(nlohmann::ordered_json& j, const CommonConfig& common);
void from_json(const nlohmann::json& j, CommonConfig& common);

} // namespace kavio
