// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AnalyserScale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>

namespace kavio {

namespace {

// The rows a level lights, from its loudness in dB above the floor.
int rowsOfLevel(float level)
{
    if (!(level > 0.0f))
        return 0;
    const double db = 20.0 * std::log10(double(level));
    const double rows = AnalyserScale::kRows * (db - AnalyserScale::kFloorDb) / -AnalyserScale::kFloorDb +
                        1e-6; // 0.01f is a hair under -40 dB
    if (!(rows > 0))
        return 0;
    return rows >= AnalyserScale::kRows ? AnalyserScale::kRows : int(rows);
}

// The smallest positive float that lights at least `rows` rows: the rows
// grow with the level, so a search over the floats' ordered bit patterns
// finds it exactly.
float lowestLevelFor(int rows)
{
    std::uint32_t low = 1; // the smallest positive float
    std::uint32_t high = 0x7f800000; // infinity lights them all
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (rowsOfLevel(std::bit_cast<float>(mid)) >= rows)
            high = mid;
        else
            low = mid + 1;
    }
    return std::bit_cast<float>(low);
}

// Worked out once: every frame reads them for each of the 75 slots.
struct Tables {
    std::array<int, AnalyserScale::kSlots + 1> firstBins{};
    // The tilt of each bin below the highest slot's end.
    std::array<float, AnalyserScale::kHighBin + 1> tilts{};
    // rowLevels[n]: the lowest level that lights n + 1 rows.
    std::array<float, AnalyserScale::kRows> rowLevels{};
    Tables()
    {
        for (int n = 0; n < AnalyserScale::kRows; ++n)
            rowLevels[std::size_t(n)] = lowestLevelFor(n + 1);
        const double ratio = double(AnalyserScale::kHighBin) / double(AnalyserScale::kLowBin);
        for (int s = 0; s <= AnalyserScale::kSlots; ++s)
            firstBins[std::size_t(s)] = int(
                std::floor(AnalyserScale::kLowBin * std::pow(ratio, double(s) / AnalyserScale::kSlots) + 1e-6));
        for (std::size_t i = 0; i < tilts.size(); ++i)
            tilts[i] = float(std::sqrt(double(i) / AnalyserScale::kPivotBin));
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

int AnalyserScale::firstBin(int slot) { return tables().firstBins[std::size_t(std::clamp(slot, 0, kSlots))]; }

float AnalyserScale::level(const float* bins, std::size_t count, int from, int to)
{
    if (!bins)
        return 0.0f;
    from = std::clamp(from, 0, kSlots);
    to = std::clamp(to, from, kSlots);
    if (from == to)
        return 0.0f;
    const int first = firstBin(from);
    const int end = std::max(first + 1, firstBin(to));
    float strongest = 0.0f;
    const auto& tilts = tables().tilts;
    for (int i = first; i < end && std::size_t(i) < count; ++i) {
        const float v = std::fabs(bins[i]) * tilts[std::size_t(i)];
        if (std::isfinite(v))
            strongest = std::max(strongest, v);
    }
    return strongest;
}

int AnalyserScale::rows(float level)
{
    if (!(level > 0.0f))
        return 0;
    const auto& lowest = tables().rowLevels;
    int n = 0;
    while (n < kRows && level >= lowest[std::size_t(n)])
        ++n;
    return n;
}

} // namespace kavio
