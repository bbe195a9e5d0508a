// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/ReplayGainConfig.h"
#include "tags/ReplayGain.h"

namespace kavio {

// The level a file plays at under the ReplayGain settings, as the linear
// factor the audio library applies (KA_ATTRIB_GAIN, 1 for none):
// - off: 1, whatever the file's tags;
// - track: the track gain plus the preamp; album: the album gain plus the
//   preamp, the track gain where there is no album gain;
// - a file without the gain the mode asks for: the untagged preamp;
// - with clipping prevention, a peak tag of the gain used (the album's peak
//   with the album gain, else the track's) lowers the factor so that the
//   peak (allowing for the tag's six decimals) stays a 16-bit step under
//   full scale; without a peak tag the gain lowers the level but never
//   raises it, as nothing tells how far the samples may rise.
// Preamps count from -20 to +20 dB (beyond, the nearest end); the factor
// stays in the library's range (0 to 16). Pure; any thread.
class ReplayGainLevel {
public:
    static float factor(const ReplayGain& tags, const ReplayGainConfig& config);
};

} // namespace kavio
