// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SoundConfig.h"

#include "settings/ConfigFields.h"

namespace kavio {

// Encodes and decodes the sound settings through a single table that binds each JSON key to a
// member. Both directions walk the same rows, so a setting added to the table is both saved and
// loaded. The nested ReplayGain record is one row here and has its own table.
const ConfigFields<SoundConfig>& SoundConfig::fields()
{
    using S = SoundConfig;
    constexpr auto required = FieldPresence::required;
    // Built once, on first use. The rows marked required make decoding throw when their key is
    // missing; an empty `outputDevice` is the default and is left out when writing.
    static const auto table = ConfigFields<S>()
                                  .add("volume", &S::volume, required)
                                  .add("balance", &S::balance, required)
                                  .add("equalizerEnable", &S::equalizerEnable, required)
                                  .add("equalizerAutoEnable", &S::equalizerAutoEnable, required)
                                  .add("dsdPlayMode", &S::dsdPlayMode, required)
                                  // The automatic choice is the key's absence.
                                  .add("outputDevice", &S::outputDevice, FieldPresence::optional,
                                       FieldWriting::unlessDefault)
                                  .add("replayGain", &S::replayGain);
    return table;
}

void to_json(nlohmann::ordered_json& j, const SoundConfig& s) { SoundConfig::fields().encode(j, s); }

void from_json(const nlohmann::json& j, SoundConfig& s) { SoundConfig::fields().decode(j, s); }

} // namespace kavio
