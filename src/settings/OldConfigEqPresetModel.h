// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace kavio {

// The equalizer preset kept in the previous settings format ("eqPreset").
// It is decoded, so that a malformed one makes the old file unreadable,
// and then dropped by the migration.
struct OldConfigEqPresetModel {
    QString name;
    float preamp = 0;
    std::vector<float> presets;

    bool operator==(const OldConfigEqPresetModel&) const = default;
};

// All three keys required; throws ConfigDecodeError.
void from_json(const nlohmann::json& j, OldConfigEqPresetModel& preset);

} // namespace kavio
