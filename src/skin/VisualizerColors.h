// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace kavio {

// One colour of the visualizer.
struct VisualizerRGBColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const VisualizerRGBColor&, const VisualizerRGBColor&) = default;
};

// The 24 colours of a skin's visualizer (viscolor.txt lines in brackets).
struct VisualizerColors {
    VisualizerRGBColor dotColor; // line 1: the background grid dots
    VisualizerRGBColor backgroundColor; // line 0
    VisualizerRGBColor peakColor; // line 23
    // Lines 2-17: index 15 is the bottom row of a normal bar.
    std::array<VisualizerRGBColor, 16> barsColors{};
    // Lines 18-22: index 0 is the middle of the oscilloscope.
    std::array<VisualizerRGBColor, 5> oscilloscopeColors{};
    friend bool operator==(const VisualizerColors&, const VisualizerColors&) = default;
};

} // namespace kavio
