// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace kavio {

// The software-update channel, stored in the settings file as its raw
// string ("Stable", "Beta").
enum class UpdateChannelConfig { stable, beta };

// Every case in declaration order (the preferences list them in this order).
inline constexpr std::array<UpdateChannelConfig, 2> allUpdateChannelConfigs{UpdateChannelConfig::stable,
                                                                            UpdateChannelConfig::beta};

QString rawValue(UpdateChannelConfig channel);
// The case whose raw value equals `raw` exactly (case-sensitive), else none.
std::optional<UpdateChannelConfig> updateChannelConfigFromRawValue(const QString& raw);

void to_json(nlohmann::ordered_json& j, UpdateChannelConfig channel);
// Throws ConfigDecodeError for a non-string or an unknown raw value.
void from_json(const nlohmann::json& j, UpdateChannelConfig& channel);

} // namespace kavio
