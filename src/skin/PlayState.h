// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// The playback state as the skinned indicators show it: stalled (with the
// buffering percentage), playing, paused or stopped. The skin plug-in
// copies it from the player's state. Compared by kind only.
struct PlayState {
    enum class Kind { stalled, playing, paused, stopped };
    Kind kind = Kind::stopped;
    int bufferingPercent = 0;

    static constexpr PlayState stalled(int percent) { return {Kind::stalled, percent}; }
    static constexpr PlayState playing() { return {Kind::playing, 0}; }
    static constexpr PlayState paused() { return {Kind::paused, 0}; }
    static constexpr PlayState stopped() { return {Kind::stopped, 0}; }

    friend constexpr bool operator==(const PlayState& a, const PlayState& b) { return a.kind == b.kind; }
};

} // namespace kavio
