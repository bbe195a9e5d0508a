// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ReplayGainLevel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kavio {

namespace {

constexpr double kMostPreampDb = 20.0;
constexpr double kMostFactor = 16.0; // KA_ATTRIB_GAIN's range
// The loudest a raised peak may play: one 16-bit step under full scale, so
// that rounding to the nearest step never reaches either full-scale value
// (+32767 or -32768). It costs 0.0005 dB at deeper outputs.
constexpr double kCeiling = 32766.0 / 32768.0;
// Peak tags are written to six decimals: the true peak may be this much
// above the tag (a scanner that cut the digits instead of rounding them).
constexpr double kPeakRounding = 0.000001;

double preampDb(double value) { return std::isfinite(value) ? std::clamp(value, -kMostPreampDb, kMostPreampDb) : 0.0; }

} // namespace

float ReplayGainLevel::factor(const ReplayGain& tags, const ReplayGainConfig& config)
{
    const ReplayGainModeConfig mode = config.mode;
    if (mode == ReplayGainModeConfig::off)
        return 1.0f;
    std::optional<double> gain = tags.trackGain;
    std::optional<double> peak = tags.trackPeak;
    if (mode == ReplayGainModeConfig::album && tags.albumGain) {
        gain = tags.albumGain;
        peak = tags.albumPeak ? tags.albumPeak : tags.trackPeak;
    }
    const double db = gain ? *gain + preampDb(config.preamp) : preampDb(config.untaggedPreamp);
    double linear = std::pow(10.0, db / 20.0);
    if (gain && config.preventClipping) {
        if (peak && *peak > 0.0)
            linear = std::min(linear, kCeiling / (*peak + kPeakRounding));
        else
            linear = std::min(linear, 1.0); // the headroom is not known: no rise
    }
    return static_cast<float>(std::clamp(linear, 0.0, kMostFactor));
}

} // namespace kavio
