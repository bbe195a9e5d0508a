// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/CommonConfig.h"
#include "settings/JsonSupport.h"
#include "settings/MediaLibraryConfig.h"
#include "settings/PluginConfig.h"
#include "settings/SoundConfig.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace kavio {

// The root of the settings tree: every persistent setting of the player
// apart from the equalizer presets, the queue autosave and the media
// library. One tree is loaded at launch (ConfigManager::load) and shared by
// reference; its holders change fields in place on the main thread, and it
// is written back at quit. The tree validates nothing and notifies nobody.
// A default-constructed Config is the default tree.
struct Config {
    CommonConfig common;
    SoundConfig sound;
    // One settings record per plug-in, found and replaced by its uuid.
    std::vector<PluginConfig::Common> values;
    MediaLibraryConfig mediaLibrary;
    // Addresses recently opened through the URL panel.
    std::optional<QStringList> urlRecentItems;

    bool operator==(const Config&) const = default;
};

// Fields in declaration order, `urlRecentItems` left out when none.
// Decoding fails as a whole (ConfigDecodeError) at the first fault in any
// record; no partly decoded tree is returned.
void to_json(nlohmann::ordered_json& j, const Config& config);
void from_json(const nlohmann::json& j, Config& config);

} // namespace kavio
