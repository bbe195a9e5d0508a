// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/base/HandleCounter.h"

#include <atomic>

namespace kavio::audio {

uint32_t nextHandle()
{
    static std::atomic<uint32_t> counter{0x10000};
    // Returns the value before the increment, so handles start at 0x10000; uniqueness needs
    // atomicity, not ordering.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace kavio::audio
