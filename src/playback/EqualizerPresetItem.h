// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace kavio {

// One named preset: a name and its equalizer values (preamp, then the ten
// bands from 60 Hz to 16 kHz, each 0..63 with 31 flat). A plain value.
struct EqualizerPresetItem {
    QString name;
    std::vector<int> values;

    friend bool operator==(const EqualizerPresetItem&, const EqualizerPresetItem&) = default;
};

} // namespace kavio
