// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fixtures/skinpeek/SkinFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kavio::test {

// The colour expected at (x, y), or nothing for a transparent pixel.
using PixelModel = std::function<std::optional<QRgb>(int x, int y)>;

// Compares `actual` with `expected` row by row, every pixel of every row;
// the failure message names the first differing pixel of each bad row (at
// most a few rows) so a shifted or cut strip is easy to see.
::testing::AssertionResult rowsMatch(const QImage& actual, const PixelModel& expected);

// What the composed picture must hold for these two bitmaps: the main
// bitmap at the top left, then the equalizer bitmap's top 116 rows (and 275
// columns) from the row where the main bitmap ends, transparent elsewhere.
PixelModel composedModel(const QImage& main, const QImage& equalizer);

// An archive holding the two bitmaps, written into a new temporary folder.
std::filesystem::path writeSkin(const ZipWriter& zip, const std::string& name = "skin.wsz");

// A plain skin: Skin/main.bmp and Skin/eqmain.bmp, deflated.
ZipWriter simpleSkin(const QImage& main, const QImage& equalizer);

} // namespace kavio::test
