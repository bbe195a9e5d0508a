// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/ProbeInput.h"

#include <algorithm>

namespace kavio::audio {

// Passes reads to the wrapped input while charging them against a byte budget and checking the
// clock before each one; a negative budget counts as zero.
ProbeInput::ProbeInput(std::unique_ptr<ByteInput> inner, int64_t maxBytes,
                       std::chrono::steady_clock::time_point deadline)
    : inner_(std::move(inner))
    , left_(std::max<int64_t>(0, maxBytes))
    , deadline_(deadline)
{
}

int64_t ProbeInput::read(uint8_t* buf, int64_t size)
{
    if (std::chrono::steady_clock::now() >= deadline_)
        return -1;
    const int64_t n = inner_->read(buf, std::min(size, left_));
    // Only bytes really delivered use up the budget.
    if (n > 0)
        left_ -= n;
    return n;
}

} // namespace kavio::audio
