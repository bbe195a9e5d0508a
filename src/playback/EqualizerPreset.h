// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/EqualizerPresetItem.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavio {

// Everything the equalizer stores in its presets file: the values in use,
// the default values, the presets chosen by a track's file name and the
// named presets (the built-in ones among them). A plain value.
struct EqualizerPreset {
    // The number of values a setting has: the preamp and ten bands.
    static constexpr std::size_t valueCount = 11;
    static constexpr int flat = 31;

    std::vector<int> current;
    std::vector<int> defaultValues; // "default" in the file
    std::vector<EqualizerPresetItem> autoload;
    std::vector<EqualizerPresetItem> list;

    friend bool operator==(const EqualizerPreset&, const EqualizerPreset&) = default;

    // Flat current and default values, no automatic presets and the 18
    // built-in named presets.
    static EqualizerPreset defaults();
    // The 18 built-in named presets, in menu order.
    static std::vector<EqualizerPresetItem> builtInPresets();

    // The presets file's text: one compact JSON object with the keys
    // "current", "default", "autoload" and "list".
    std::string encode() const;

    // Thrown by decode() with the reason.
    class DecodeError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Reads a presets file's text. Pure; any thread. All four keys are
    // required and every value must have its type (integers that fit an
    // int, strings); other keys are ignored. Value lists shorter than
    // valueCount are padded with `flat`, longer ones are kept whole.
    // Throws DecodeError on anything else, so a file is taken whole or not
    // at all.
    static EqualizerPreset decode(std::string_view text);

    // `values` padded with `flat` up to valueCount; longer lists unchanged.
    static std::vector<int> padded(std::vector<int> values);
};

} // namespace kavio
