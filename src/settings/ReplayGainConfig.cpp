// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ReplayGainConfig.h"

#include "settings/ConfigFields.h"
#include "settings/RawValueEnum.h"

namespace kavio {

// Maps the ReplayGain mode to and from its stored string, and the whole record to and from JSON.
// The mode is decoded by comparing the text with the raw value of each listed case, so a new case
// needs both a string here and an entry in the list. The record's encoding and decoding share one
// field table, which keeps the two directions in step.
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
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return {};
}

void to_json(nlohmann::ordered_json& j, ReplayGainModeConfig mode) { j = rawValue(mode); }

void from_json(const nlohmann::json& j, ReplayGainModeConfig& mode)
{
    // The last argument ends the error message: an unknown "loud" is reported as not being a
    // ReplayGain mode.
    mode = decodeRawValue(j, allReplayGainModeConfigs, "a ReplayGain mode");
}

const ConfigFields<ReplayGainConfig>& ReplayGainConfig::fields()
{
    using R = ReplayGainConfig;
    constexpr auto required = FieldPresence::required;
    // Built on the first call and then shared; the initialization of a local static is
    // thread-safe.
    static const auto table = ConfigFields<R>()
                                  .add("mode", &R::mode, required)
                                  .add("preamp", &R::preamp, required)
                                  .add("untaggedPreamp", &R::untaggedPreamp, required)
                                  .add("preventClipping", &R::preventClipping, required);
    return table;
}

void to_json(nlohmann::ordered_json& j, const ReplayGainConfig& c) { ReplayGainConfig::fields().encode(j, c); }

void from_json(const nlohmann::json& j, ReplayGainConfig& c) { ReplayGainConfig::fields().decode(j, c); }

} // namespace kavio
