// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/VisualizerColors.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace kavio {

// Reads the visualizer's colours from the skin's viscolor.txt. Line k (of
// the non-empty lines, counted from 0) gives colour k when it holds three
// comma-separated numbers 0-255 (blanks around the commas allowed, text
// before and after ignored); every colour the file doesn't give keeps its
// built-in value, so the result is always complete (a skin without the
// file: Skin::visualizerColors). Pure.
class VisualizerMapper {
public:
    using Triple = std::array<std::uint8_t, 3>;
    static const std::array<Triple, 24>& defaultColors();

    // The 24 entries of a viscolor.txt text, defaults where it gives none.
    static std::array<Triple, 24> parse(const QString& text);
    // The first "digits , digits , digits" in a line; none without one or
    // when a number is above 255.
    static std::optional<Triple> matchColor(QStringView line);
    static VisualizerColors makeColors(const std::array<Triple, 24>& entries);
};

} // namespace kavio
