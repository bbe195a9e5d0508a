// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <iterator>
#include <stdexcept>

namespace kavio {

// Draws 64-bit words from a buffer of 64 that getrandom refills once used up, and reduces them
// modulo n.
uint64_t SecureRandom::below(uint64_t n)
{
    // Reject the top partial range so every value is equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    // With n = 10, UINT64_MAX % n is 5, so the top six values are drawn again.
    for (;;) {
        const uint64_t r = nextWord();
        if (r < limit)
            return r % n;
    }
}

uint64_t SecureRandom::nextWord()
{
    if (next_ == filled_) {
        size_t got = 0;
        auto* bytes = reinterpret_cast<char*>(buffer_);
        while (got < sizeof buffer_) {
            const ssize_t n = ::getrandom(bytes + got, sizeof buffer_ - got, 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // next_ still equals filled_ here, so a later call starts the refill over.
                throw std::runtime_error("getrandom failed");
            }
            got += static_cast<size_t>(n);
        }
        next_ = 0;
        filled_ = std::size(buffer_);
    }
    return buffer_[next_++];
}

} // namespace kavio
