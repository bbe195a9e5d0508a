// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace kavio {

// The equalizer values last pushed into the engine: the preamp and the ten
// bands (60 Hz .. 16 kHz, lowest first), each 0..63 with 31 flat; lower
// values mean more gain (0 is +12 dB, 63 is -12 dB).
struct AudioEngineEqualizer {
    static constexpr int flat = 31;
    // The bands' centre frequencies in Hz, lowest first.
    static constexpr std::array<float, 10> bandFrequencies{60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};

    int preamp = flat;
    std::array<int, 10> bands{flat, flat, flat, flat, flat, flat, flat, flat, flat, flat};
};

} // namespace kavio
