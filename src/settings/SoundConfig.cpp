// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SoundConfig.h"

#include "settings/JsonObjectReader.h"

namespace kavio {

void to_json(nlohmann::ordered_json& j, const SoundConfig& s)
{
    j = nlohmann::ordered_json::object();
    j["volume"] = s.volume;
    j["balance"] = s.balance;
    j["equalizerEnable"] = s.equalizerEnable;
    j["equalizerAutoEnable"] = s.equalizerAutoEnable.load();
    j["dsdPlayMode"] = s.dsdPlayMode.load();
    if (!s.outputDevice.isEmpty()) // the automatic choice is the key's absence
        j["outputDevice"] = s.outputDevice.toStdString();
    j["replayGain"] = s.replayGain;
}

void from_json(const nlohmann::json& j, SoundConfig& s)
{
    const JsonObjectReader o(j);
    s.volume = o.integer("volume");
    s.balance = o.integer("balance");
    s.equalizerEnable = o.boolean("equalizerEnable");
    s.equalizerAutoEnable = o.boolean("equalizerAutoEnable");
    s.dsdPlayMode = o.get<DsdPlayModeConfig>("dsdPlayMode");
    s.outputDevice = o.optionalString("outputDevice").value_or(QString());
    s.replayGain = o.optionalGet<ReplayGainConfig>("replayGain").value_or(ReplayGainConfig{});
}

} // namespace kavio
