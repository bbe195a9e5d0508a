// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kavio::audio {

// Lets a stream open in progress give up: each open takes one when it
// starts, and the demuxer asks it between reads (FFmpeg's interrupt
// callback and our read callback). It fires once cancelAll() was called
// after it was made, or once its deadline has passed.
//
// cancelAll() from any thread; an instance belongs to the opening thread.
//
// Header-only on purpose: the decoder module loaded at run time carries its
// own copy of this code and points it at the program's state (useState), so
// a cancel reaches opens on both sides.
class OpenInterrupt {
public:
    // The time an open may take unless KA_CONFIG_OPEN_TIMEOUT says other.
    static constexpr uint32_t kDefaultTimeoutMs = 20000;

    // What every open in the process shares.
    struct State {
        std::atomic<uint64_t> cancelGeneration{0};
        std::atomic<uint32_t> timeoutMs{kDefaultTimeoutMs};
    };

    // The state this copy of the code uses, and the one to use instead.
    static State& state() { return *current(); }
    static void useState(State* shared) { current() = shared; }

    // Every open started before this call gives up at its next check.
    static void cancelAll() { state().cancelGeneration.fetch_add(1, std::memory_order_acq_rel); }
    // The deadline for opens started from now on (0: the default).
    static void setTimeoutMs(uint32_t ms) { state().timeoutMs.store(ms ? ms : kDefaultTimeoutMs); }
    static uint32_t timeoutMs() { return state().timeoutMs.load(); }

    OpenInterrupt()
        : state_(&state())
        , generation_(state_->cancelGeneration.load(std::memory_order_acquire))
        , deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(state_->timeoutMs.load()))
    {
    }

    // Whether the open should stop now.
    bool fired() const { return cancelled() || std::chrono::steady_clock::now() >= deadline_; }
    // Whether it fired because of cancelAll() (else the deadline, or not).
    bool cancelled() const { return state_->cancelGeneration.load(std::memory_order_acquire) != generation_; }

private:
    static State*& current()
    {
        static State own;
        static State* used = &own;
        return used;
    }

    const State* state_;
    uint64_t generation_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace kavio::audio
