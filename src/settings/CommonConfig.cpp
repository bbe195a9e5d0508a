// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CommonConfig.h"

#include "settings/ConfigFields.h"

#include <algorithm>

namespace kavio {

// Carries the general settings to and from JSON, and hands the playlist's display fields on as one
// value. Both JSON functions go through the single table in fields(), so a member without a row
// there is neither written nor read back. playlistRowOptions() bypasses that table and reads the
// members directly; its result is a snapshot that does not follow later changes.
PlaylistRowOptions CommonConfig::playlistRowOptions() const
{
    PlaylistRowOptions options;
    // Clamped while still 64 bits wide, because the setting is stored as read and a huge value
    // could change in the narrowing to int. A stored -5 gives 0, and 70000 gives 65536.
    options.textSize = static_cast<int>(std::clamp<std::int64_t>(playlistTextSize, 0, 1 << 16));
    options.numbers = showPlaylistNumbers;
    options.zeroPadNumbers = showZeroPadNumbers;
    options.skinFont = useSkinFont;
    options.fontName = fontName;
    options.titleFormat = playlistTitleFormat;
    return options;
}

const ConfigFields<CommonConfig>& CommonConfig::fields()
{
    using C = CommonConfig;
    constexpr auto required = FieldPresence::required;
    // Built once, on the first call, even if several threads arrive together. The key strings are
    // the file format: renaming a required one makes existing files fail to decode. `skin` and
    // `playlistActiveItem` name no presence because std::optional members may be absent anyway.
    static const auto table = ConfigFields<C>()
                                  .add("checkUpdatesAutomatically", &C::checkUpdatesAutomatically, required)
                                  .add("updateChannel", &C::updateChannel, required)
                                  .add("enqueueFilesOnDoubleClick", &C::enqueueFilesOnDoubleClick, required)
                                  .add("closeOnCloseButtonPressed", &C::closeOnCloseButtonPressed, required)
                                  .add("recycleDeletedFiles", &C::recycleDeletedFiles, required)
                                  .add("notificationOnChangeSong", &C::notificationOnChangeSong, required)
                                  .add("sendAnonymousStatistics", &C::sendAnonymousStatistics, required)
                                  .add("skin", &C::skin)
                                  .add("alwaysOnTop", &C::alwaysOnTop, required)
                                  .add("doubleSized", &C::doubleSized, required)
                                  .add("timeLeftMode", &C::timeLeftMode, required)
                                  .add("shuffleEnabled", &C::shuffleEnabled, required)
                                  .add("repeatingEnabled", &C::repeatingEnabled, required)
                                  .add("playlistTextSize", &C::playlistTextSize, required)
                                  .add("playlistActiveItem", &C::playlistActiveItem)
                                  .add("playlistManuallyAdvanced", &C::playlistManuallyAdvanced, required)
                                  .add("showPlaylistNumbers", &C::showPlaylistNumbers, required)
                                  .add("showZeroPadNumbers", &C::showZeroPadNumbers, required)
                                  .add("useSkinFont", &C::useSkinFont, required)
                                  .add("fontName", &C::fontName, required)
                                  .add("playlistTitleFormat", &C::playlistTitleFormat, FieldPresence::optional,
                                       FieldWriting::unlessDefault);
    return table;
}

void to_json(nlohmann::ordered_json& j, const CommonConfig& c) { CommonConfig::fields().encode(j, c); }

// The table decodes into a fresh record and assigns it last, so `c` keeps its old values when this
// throws.
void from_json(const nlohmann::json& j, CommonConfig& c) { CommonConfig::fields().decode(j, c); }

} // namespace kavio
