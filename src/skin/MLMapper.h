// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/MLStyle.h"
#include "skin/SkinSheet.h"

namespace kavio {

// The media library's colours from single pixels of the first row of the
// skin's GENEX sheet (x 48, 50, 52, 58, 60, 62, 64); each pixel that can't
// be read gives that colour's built-in value. Never fails, logs nothing.
// A loaded skin keeps its style (Skin::libraryStyle).
class MLMapper {
public:
    // The style of a given sheet (none: the built-in colours). Pure.
    static MLStyle colors(const SkinImage& sheet);
    static MLStyle builtInStyle();
};

} // namespace kavio
