// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/mix/EffectChain.h"

#include "platform/audio/mix/ParamEqEffect.h"

#include <algorithm>
#include <cmath>

namespace kavio::audio {

// Keeps a list of effects keyed by handle and runs them over a block in the order they were added.
// Every method takes the same mutex, so an effect can't be removed or retuned while process() is
// using it. process() first replaces unusable samples, then groups neighbouring equalizer bands
// and hands each group over in one call.
void EffectChain::add(KA_HFX fx, std::unique_ptr<Effect> effect)
{
    std::lock_guard lock(mutex_);
    effects_.push_back(Fx{fx, std::move(effect)});
}

bool EffectChain::remove(KA_HFX fx)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(effects_.begin(), effects_.end(), [&](const Fx& f) { return f.handle == fx; });
    if (it == effects_.end())
        return false;
    // Erasing destroys the effect too, still under the lock.
    effects_.erase(it);
    return true;
}

int EffectChain::parameters(KA_HFX fx, void* params, bool set, const void* in)
{
    std::lock_guard lock(mutex_);
    for (auto& f : effects_)
        if (f.handle == fx) {
            if (!set) {
                f.effect->getParameters(params);
                return KA_OK;
            }
            return f.effect->setParameters(in) ? KA_OK : KA_ERROR_ILLPARAM;
        }
    return KA_ERROR_HANDLE;
}

bool EffectChain::identity()
{
    std::lock_guard lock(mutex_);
    // An empty chain gives true. The answer holds only for the moment of the call, since
    // parameters() may change an effect right after.
    return std::all_of(effects_.begin(), effects_.end(), [](const Fx& f) { return f.effect->identity(); });
}

void EffectChain::process(float* data, int64_t frames, int channels)
{
    // Outside data may hold NaN or infinities: they never reach effects.
    // (A NaN fails the comparison; the loop has no branch and vectorises.)
    const int64_t samples = frames * channels;
    for (int64_t i = 0; i < samples; ++i) {
        const float v = data[i];
        // Finite values beyond the bound are zeroed too: 2e30 becomes 0.
        data[i] = std::fabs(v) <= 1e30f ? v : 0.0f;
    }
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < effects_.size();) {
        if (effects_[i].effect->type() != KA_FX_PARAMEQ) {
            effects_[i++].effect->process(data, frames, channels);
            continue;
        }
        ParamEqEffect* run[16];
        int count = 0;
        // The type check is what makes the static_cast valid. Twenty bands in a row go as 16, then
        // 4, still in order.
        while (i < effects_.size() && count < 16 && effects_[i].effect->type() == KA_FX_PARAMEQ)
            run[count++] = static_cast<ParamEqEffect*>(effects_[i++].effect.get());
        ParamEqEffect::processChain(run, count, data, frames, channels);
    }
}

} // namespace kavio::audio
