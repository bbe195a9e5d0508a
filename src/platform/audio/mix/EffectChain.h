// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/mix/Effect.h"
#include "platform/audio/base/KavioAudioTypes.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kavio::audio {

// A channel's effects in insertion order, with the lock that keeps their
// parameters and their processing apart: control calls (add, remove,
// parameters) come from any thread, process() from the thread that renders
// the channel.
class EffectChain {
public:
    void add(KA_HFX fx, std::unique_ptr<Effect> effect);
    // False when `fx` is not in the chain.
    bool remove(KA_HFX fx);
    // Reads (`set` false, into `params`) or writes (from `in`) the
    // parameters of `fx`: KA_OK, KA_ERROR_ILLPARAM for values the effect
    // refuses, KA_ERROR_HANDLE when `fx` is not in the chain.
    int parameters(KA_HFX fx, void* params, bool set, const void* in);

    // Runs every effect over `frames` interleaved frames in place; values
    // that are no numbers or out of any range (NaN, infinities) become 0
    // first, so no effect ever sees them. A run of equalizer bands goes in
    // one pass.
    void process(float* data, int64_t frames, int channels);
    // Whether every effect leaves the samples as they are now (none does
    // anything): process() may then be left out.
    bool identity();

private:
    struct Fx {
        KA_HFX handle;
        std::unique_ptr<Effect> effect;
    };
    std::mutex mutex_;
    std::vector<Fx> effects_;
};

} // namespace kavio::audio
