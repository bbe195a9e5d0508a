// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/AtomicValue.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>

namespace kavio {

template <typename Record>
class ConfigFields;

// Which of a file's ReplayGain tags sets its level, stored in the settings
// file as its raw string: off "off" (none), track "track", album "album"
// (the track's gain where a file has no album gain).
enum class ReplayGainModeConfig { off, track, album };

// Every case in declaration order (the preferences list them in this order).
inline constexpr std::array<ReplayGainModeConfig, 3> allReplayGainModeConfigs{
    ReplayGainModeConfig::off, ReplayGainModeConfig::track, ReplayGainModeConfig::album};

QString rawValue(ReplayGainModeConfig mode);

// How ReplayGain is applied (see ReplayGainLevel): the mode, the preamp in
// dB added to a tagged file's gain, the one an untagged file plays at, and
// whether a peak tag lowers the gain so that the peak stays at full scale.
// Changed on the main thread; the play worker reads it when a stream is
// opened.
struct ReplayGainConfig {
    AtomicValue<ReplayGainModeConfig> mode = ReplayGainModeConfig::off;
    AtomicValue<double> preamp = 0.0;
    AtomicValue<double> untaggedPreamp = 0.0;
    AtomicValue<bool> preventClipping = true;

    // The JSON form: one row per field, in file order.
    static const ConfigFields<ReplayGainConfig>& fields();

    bool operator==(const ReplayGainConfig&) const = default;
};

void to_json(nlohmann::ordered_json& j, ReplayGainModeConfig mode);
// Throws ConfigDecodeError for a non-string or an unknown raw value.
void from_json(const nlohmann::json& j, ReplayGainModeConfig& mode);
void to_json(nlohmann::ordered_json& j, const ReplayGainConfig& config);
// Throws ConfigDecodeError when a key is missing, null or of another type
// (all four are required).
void from_json(const nlohmann::json& j, ReplayGainConfig& config);

} // namespace kavio
