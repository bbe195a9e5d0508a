// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace kavio {

// How tall the analyser's bars stand for the engine's 512 spectrum
// magnitudes (a 1024-point FFT; a full-scale sine reads 1.0 in its bin).
// The 75 bar slots are spread logarithmically over bins 2 to 372 (86 Hz to
// 16 kHz at 44.1 kHz), so each octave gets the same number of bars; the
// reading is tilted by +3 dB per octave about 1 kHz, so pink noise (the same
// energy in every octave, as music has about) stands level; and a bar
// follows the level in decibels: 0 dBFS at 1 kHz fills the 15 rows, each
// 4 dB less is one row less, -60 dB and below shows nothing. Music and
// noise at a normal volume thus move the bars through the middle rows, as
// in other players' analysers, where a linear reading of a few low bins
// left them near the bottom.
class AnalyserScale {
public:
    static constexpr int kSlots = 75;
    static constexpr int kRows = 15;
    static constexpr double kFloorDb = -60.0;
    static constexpr int kLowBin = 2;
    static constexpr int kHighBin = 372;
    static constexpr double kPivotBin = 1024.0 * 1000.0 / 44100.0; // 1 kHz

    // First bin of slot `slot` (0 .. kSlots; kSlots gives the end). Slot f
    // covers the bins from firstBin(f) up to, not including, firstBin(f + 1),
    // and at least firstBin(f) itself.
    static int firstBin(int slot);
    // The strongest tilted magnitude of the slots [from, to) among `count`
    // bins; missing and non-finite values read as 0.
    static float level(const float* bins, std::size_t count, int from, int to);
    // Rows lit for a level, 0 .. kRows.
    static int rows(float level);
};

} // namespace kavio
