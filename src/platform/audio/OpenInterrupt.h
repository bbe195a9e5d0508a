#pragma once

#include <chrono>
#include <cstdint>

namespace kavio::audio {

// Lets a stream open in progress give up: each open takes one when it
// starts, and the demuxer asks it between reads (FFmpeg's interrupt
// callback and our read callback). It fires once cancelAll() was called
// after it was made, or once its deadline has passed.
//
// cancelAll() from any thread; an instance belongs to the opening thread.
class OpenInterrupt {
public:
    // The time an open may take unless KA_CONFIG_OPEN_TIMEOUT says other.
    static constexpr uint32_t kDefaultTimeoutMs = 20000;

    // Every open started before this call gives up at its next check.
    static void cancelAll();
    // The deadline for opens started from now on (0: the default).
    static void setTimeoutMs(uint32_t ms);
    static uint32_t timeoutMs();

    OpenInterrupt();

    // Whether the open should stop now.
    bool fired() const;
    // Whether it fired because of cancelAll() (else the deadline, or not).
    bool cancelled() const;

private:
    uint64_t generation_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace kavio::audio
