// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/AudioEngineDsdHelper.h"

#include <algorithm>

namespace kavio {

// Asks the output for its hardware formats in two calls, one for their number and one to fill a
// list of that size, and lets capabilityOf() judge the list; no formats or a failed call give the
// default "can't play".
AudioEngineDsdHelper::Capability AudioEngineDsdHelper::dsdCapability() const
{
    const int count = KA_GetOutputFormats(nullptr, 0);
    if (count <= 0)
        return {};
    std::vector<KA_OUTPUTFORMAT> formats(static_cast<size_t>(count));
    const int got = KA_GetOutputFormats(formats.data(), count);
    if (got < 0)
        return {};
    // The second call may report another number than the first: fewer drops the unfilled entries,
    // more is cut to the room there was.
    formats.resize(std::min(formats.size(), static_cast<size_t>(got)));
    return capabilityOf(formats);
}

AudioEngineDsdHelper::Capability AudioEngineDsdHelper::capabilityOf(const std::vector<KA_OUTPUTFORMAT>& formats)
{
    Capability result;
    for (const KA_OUTPUTFORMAT& f : formats)
        if (f.bits > 23)
            result.maxRate = std::max<int64_t>(result.maxRate, f.rate);
    result.canPlay = result.maxRate > 176399;
    return result;
}

} // namespace kavio
