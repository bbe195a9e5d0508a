// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/Config.h"
#include "settings/OldConfigModel.h"

namespace kavio {

// Turns settings of the previous format into a settings tree together with
// the classic skin plug-in's settings record. Settings the new tree has no
// place for are dropped; those the old format does not cover keep their
// defaults.
class ConfigMigration {
public:
    // The classic skin plug-in and its three windows, as its record names them.
    static constexpr const char* classicSkinUuid = "91064DC5-113F-4F22-981D-E690026D96B9";
    static constexpr const char* mainWindowUuid = "BB22BA94-050A-4277-B177-611C558CD661";
    static constexpr const char* playlistWindowUuid = "6EDAC687-542C-49B1-AF53-97D3A7E9DB02";
    static constexpr const char* equalizerWindowUuid = "75079FAA-82FD-4014-AB89-46F808BE6DBA";

    // Never fails. Pure; callable from any thread.
    static Config migrate(const OldConfigModel& old);

    ConfigMigration() = delete;
};

} // namespace kavio
