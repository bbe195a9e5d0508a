// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/AtomicValue.h"
#include "settings/DsdPlayModeConfig.h"
#include "settings/ReplayGainConfig.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace kavio {

template <typename Record>
class ConfigFields;

// Sound settings of the settings tree (see Config), in file order. Volume
// (0...100) and balance (-100...100) are ranges by convention only: the
// host's setters clamp, the file may hold any integers and they load
// unchanged. Changed on the main thread only; `equalizerAutoEnable` and
// `dsdPlayMode` are also read by the play work item on a background queue.
// `outputDevice` is the chosen output as the audio engine names it ("" the
// first that answers, "pulse", "alsa:hw:0,0", "none"); it is written only
// when one is chosen, and a file without it (an older one) loads with the
// automatic choice. `replayGain` is read by the play worker too; a file
// without it (an older one) loads with its defaults (off).
struct SoundConfig {
    std::int64_t volume = 50;
    std::int64_t balance = 0;
    bool equalizerEnable = false;
    AtomicValue<bool> equalizerAutoEnable = false;
    AtomicValue<DsdPlayModeConfig> dsdPlayMode = DsdPlayModeConfig::pcm;
    QString outputDevice;
    ReplayGainConfig replayGain;

    // The JSON form: one row per field, in file order.
    static const ConfigFields<SoundConfig>& fields();

    bool operator==(const SoundConfig&) const = default;
};

// Decoding throws ConfigDecodeError when a required key is missing or null
// (all but `outputDevice` and `replayGain`), or a value is of another type;
// keys it does not know are ignored.
void to_json(nlohmann::ordered_json& j, const SoundConfig& sound);
void from_json(const nlohmann::json& j, SoundConfig& sound);

} // namespace kavio
