// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CommonConfig.h"

#include "settings/JsonObjectReader.h"

#include <algorithm>

namespace kavio {

PlaylistRowOptions CommonConfig::playlistRowOptions() const
{
    PlaylistRowOptions options;
    options.textSize = static_cast<int>(std::clamp<std::int64_t>(playlistTextSize, 0, 1 << 16));
    options.numbers = showPlaylistNumbers;
    options.zeroPadNumbers = showZeroPadNumbers;
    options.skinFont = useSkinFont;
    options.fontName = fontName;
    options.titleFormat = playlistTitleFormat;
    return options;
}

void to_json(nlohmann::ordered_json& j, const CommonConfig& c)
{
    j = nlohmann::ordered_json::object();
    j["checkUpdatesAutomatically"] = c.checkUpdatesAutomatically;
    j["updateChannel"] = c.updateChannel;
    j["enqueueFilesOnDoubleClick"] = c.enqueueFilesOnDoubleClick;
    j["closeOnCloseButtonPressed"] = c.closeOnCloseButtonPressed;
    j["recycleDeletedFiles"] = c.recycleDeletedFiles;
    j["notificationOnChangeSong"] = c.notificationOnChangeSong;
    j["sendAnonymousStatistics"] = c.sendAnonymousStatistics;
    if (c.skin)
        j["skin"] = *c.skin;
    j["alwaysOnTop"] = c.alwaysOnTop;
    j["doubleSized"] = c.doubleSized;
    j["timeLeftMode"] = c.timeLeftMode;
    j["shuffleEnabled"] = c.shuffleEnabled;
    j["repeatingEnabled"] = c.repeatingEnabled;
    j["playlistTextSize"] = c.playlistTextSize;
    if (c.playlistActiveItem)
        j["playlistActiveItem"] = *c.playlistActiveItem;
    j["playlistManuallyAdvanced"] = c.playlistManuallyAdvanced.load();
    j["showPlaylistNumbers"] = c.showPlaylistNumbers;
    j["showZeroPadNumbers"] = c.showZeroPadNumbers;
    j["useSkinFont"] = c.useSkinFont;
    j["fontName"] = c.fontName;
    if (c.playlistTitleFormat != PlaylistRowOptions::defaultTitleFormat)
        j["playlistTitleFormat"] = c.playlistTitleFormat;
}

void from_json(const nlohmann::json& j, CommonConfig& c)
{
    const JsonObjectReader o(j);
    c.checkUpdatesAutomatically = o.boolean("checkUpdatesAutomatically");
    c.updateChannel = o.get<UpdateChannelConfig>("updateChannel");
    c.enqueueFilesOnDoubleClick = o.boolean("enqueueFilesOnDoubleClick");
    c.closeOnCloseButtonPressed = o.boolean("closeOnCloseButtonPressed");
    c.recycleDeletedFiles = o.boolean("recycleDeletedFiles");
    c.notificationOnChangeSong = o.boolean("notificationOnChangeSong");
    c.sendAnonymousStatistics = o.boolean("sendAnonymousStatistics");
    c.skin = o.optionalString("skin");
    c.alwaysOnTop = o.boolean("alwaysOnTop");
    c.doubleSized = o.boolean("doubleSized");
    c.timeLeftMode = o.boolean("timeLeftMode");
    c.shuffleEnabled = o.boolean("shuffleEnabled");
    c.repeatingEnabled = o.boolean("repeatingEnabled");
    c.playlistTextSize = o.integer("playlistTextSize");
    c.playlistActiveItem = o.optionalInteger("playlistActiveItem");
    c.playlistManuallyAdvanced = o.boolean("playlistManuallyAdvanced");
    c.showPlaylistNumbers = o.boolean("showPlaylistNumbers");
    c.showZeroPadNumbers = o.boolean("showZeroPadNumbers");
    c.useSkinFont = o.boolean("useSkinFont");
    c.fontName = o.string("fontName");
    c.playlistTitleFormat = o.optionalString("playlistTitleFormat").value_or(PlaylistRowOptions::defaultTitleFormat);
}

} // namespace kavio
