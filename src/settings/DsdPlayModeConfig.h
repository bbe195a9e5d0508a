// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace kavio {

// How DSD files are played, stored in the settings file as its raw string:
// pcm "Convert to PCM", dop "DSD over PCM 1.0", dopAA "DSD over PCM (Audio
// Adapter mode)".
enum class DsdPlayModeConfig { pcm, dop, dopAA };

// Every case in declaration order (the preferences list them in this order).
inline constexpr std::array<DsdPlayModeConfig, 3> allDsdPlayModeConfigs{DsdPlayModeConfig::pcm, DsdPlayModeConfig::dop,
                                                                        DsdPlayModeConfig::dopAA};

QString rawValue(DsdPlayModeConfig mode);
// The case whose raw value equals `raw` exactly (case-sensitive), else none.
std::optional<DsdPlayModeConfig> dsdPlayModeConfigFromRawValue(const QString& raw);

void to_json(nlohmann::ordered_json& j, DsdPlayModeConfig mode);
// Throws ConfigDecodeError for a non-string or an unknown raw value.
void from_json(const nlohmann::json& j, DsdPlayModeConfig& mode);

} // namespace kavio
