// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kavio {

// The player's state as the engine reads it. Only `stalled` carries a
// value: the percentage of buffering done (0..100) of a network stream.
// Users switch over `kind`.
struct State {
    enum class Kind { stalled, playing, paused, stopped };

    Kind kind = Kind::stopped;
    int64_t percent = 0; // meaningful for `stalled` only

    static State stalled(int64_t percent) { return State{Kind::stalled, percent}; }
    static State playing() { return State{Kind::playing, 0}; }
    static State paused() { return State{Kind::paused, 0}; }
    static State stopped() { return State{Kind::stopped, 0}; }
};

} // namespace kavio
