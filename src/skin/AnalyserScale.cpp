#include "skin/AnalyserScale.h"

#include <algorithm>
#include <cmath>

namespace kavio {

int AnalyserScale::firstBin(int slot)
{
    const int s = std::clamp(slot, 0, kSlots);
    const double ratio = double(kHighBin) / double(kLowBin);
    return int(std::floor(kLowBin * std::pow(ratio, double(s) / kSlots) + 1e-6));
}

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
    for (int i = first; i < end && std::size_t(i) < count; ++i) {
        const float v = std::fabs(bins[i]) * float(std::sqrt(double(i) / kPivotBin));
        if (std::isfinite(v))
            strongest = std::max(strongest, v);
    }
    return strongest;
}

int AnalyserScale::rows(float level)
{
    if (!(level > 0.0f))
        return 0;
    const double db = 20.0 * std::log10(double(level));
    const double rows = kRows * (db - kFloorDb) / -kFloorDb + 1e-6; // 0.01f is a hair under -40 dB
    if (!(rows > 0))
        return 0;
    return rows >= kRows ? kRows : int(rows);
}

} // namespace kavio
