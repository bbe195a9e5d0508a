// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DsdPlayModeConfig.h"

#include "settings/RawValueEnum.h"

namespace kavio {

// Translates the DSD play modes to their settings file strings and back. Writing goes through the
// switch, while both ways of reading search allDsdPlayModeConfigs, so a new mode has to be added
// to both. A value outside the enumeration yields a null string.
QString rawValue(DsdPlayModeConfig mode)
{
    switch (mode) {
    case DsdPlayModeConfig::pcm:
        return QStringLiteral("Convert to PCM");
    case DsdPlayModeConfig::dop:
        return QStringLiteral("DSD over PCM 1.0");
    case DsdPlayModeConfig::dopAA:
        return QStringLiteral("DSD over PCM (Audio Adapter mode)");
    }
    return {};
}

std::optional<DsdPlayModeConfig> dsdPlayModeConfigFromRawValue(const QString& raw)
{
    return caseWithRawValue(allDsdPlayModeConfigs, raw);
}

void to_json(nlohmann::ordered_json& j, DsdPlayModeConfig mode) { j = rawValue(mode); }

void from_json(const nlohmann::json& j, DsdPlayModeConfig& mode)
{
    mode = decodeRawValue(j, allDsdPlayModeConfigs, "a DSD play mode");
}

} // namespace kavio
