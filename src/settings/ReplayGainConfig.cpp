// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ReplayGainConfig.h"

#include "settings/JsonObjectReader.h"
#include "settings/RawValueEnum.h"

namespace kavio {

QString rawValue(ReplayGainModeConfig mode)
{
    switch (mode) {
    case ReplayGainModeConfig::off:
        return QStringLiteral("off");
    case ReplayGainModeConfig::track:
        return QStringLiteral("track");
    case ReplayGainModeConfig::album:
        return QStringLiteral("album");
    }
    return {};
}

void to_json(nlohmann::ordered_json& j, ReplayGainModeConfig mode) { j = rawValue(mode); }

void from_json(const nlohmann::json& j, ReplayGainModeConfig& mode)
{
    mode = decodeRawValue(j, allReplayGainModeConfigs, "a ReplayGain mode");
}

void to_json(nlohmann::ordered_json& j, const ReplayGainConfig& c)
{
    j = nlohmann::ordered_json::object();
    j["mode"] = c.mode.load();
    j["preamp"] = c.preamp.load();
    j["untaggedPreamp"] = c.untaggedPreamp.load();
    j["preventClipping"] = c.preventClipping.load();
}

void from_json(const nlohmann::json& j, ReplayGainConfig& c)
{
    const JsonObjectReader o(j);
    c.mode = o.get<ReplayGainModeConfig>("mode");
    c.preamp = o.number("preamp");
    c.untaggedPreamp = o.number("untaggedPreamp");
    c.preventClipping = o.boolean("preventClipping");
}

} // namespace kavio
