// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/AudioEngine.h"
#include "platform/audio/KavioAudio.h"

#include <array>

namespace kavio {

// The tests' one way to the engine's library handles, to check what the
// audio library was told: a channel's attributes, position and syncs, the
// effects on it, the info it was opened with. Facts the engine states
// itself (is a stream open, its position, its rate) are read through its
// own members instead.
class AudioEngineTestPeer {
public:
    // The current stream's handle, 0 when none.
    static KA_HSTREAM stream(const AudioEngine& engine) { return engine.stream_.load(); }
    // The current stream's info as the library gave it (all zero without one).
    static KA_CHANNELINFO channelInfo(const AudioEngine& engine) { return engine.channelInfo(); }
    // The effects on the current stream (stale handles between streams).
    static KA_HFX preampEffect(const AudioEngine& engine) { return engine.preampEffect(); }
    static std::array<KA_HFX, 10> bandEffects(const AudioEngine& engine) { return engine.bandEffects(); }
    // The stream queued to follow the current one, 0 none.
    static KA_HSTREAM nextStream(const AudioEngine& engine) { return engine.nextStream(); }
};

} // namespace kavio
