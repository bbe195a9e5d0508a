// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/WindowController.h"

#include <cmath>

namespace kavio {

// Holds the references shared by the window controllers and turns host values into what the
// skinned views show; both conversions are static and touch no controller state.
WindowController::WindowController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue)
    : plugin_(plugin)
    , host_(host)
    , queue_(queue)
{
}

PlayState WindowController::playState(const State& state)
{
    switch (state.kind) {
    case State::Kind::stalled:
        return PlayState::stalled(static_cast<int>(state.percent));
    case State::Kind::playing:
        return PlayState::playing();
    case State::Kind::paused:
        return PlayState::paused();
    case State::Kind::stopped:
        break;
    }
    return PlayState::stopped();
}

std::optional<long long> WindowController::wholeSeconds(std::optional<double> seconds)
{
    // The finite test has to come before the cast: converting a NaN or an infinity to an integer
    // is undefined behaviour.
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    // Truncation goes toward zero: 59.9 gives 59 and -0.5 gives 0.
    return static_cast<long long>(std::trunc(*seconds));
}

} // namespace kavio
