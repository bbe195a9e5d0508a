// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/base/AudioConfig.h"

#include <cstdlib>
#include <cstring>

namespace kavio::audio {

AudioConfig& AudioConfig::instance()
{
    static AudioConfig config;
    return config;
}

std::string AudioConfig::agent() const
{
    // The copy is made under the lock, so the caller's text is unaffected by a later setAgent().
    std::lock_guard lock(mutex_);
    return agent_;
}

void AudioConfig::setAgent(std::string v)
{
    std::lock_guard lock(mutex_);
    agent_ = std::move(v);
}

std::string AudioConfig::caInfo() const
{
    std::lock_guard lock(mutex_);
    return caInfo_;
}

void AudioConfig::setCaInfo(std::string v)
{
    std::lock_guard lock(mutex_);
    caInfo_ = std::move(v);
}

// The environment is read at each call and wins over the stored name. Unset, empty or "none" falls
// through to the stored one; "none" is acted on through forcedNoSound().
std::string AudioConfig::deviceName() const
{
    const char* env = std::getenv("KAVIO_AUDIO_DEVICE");
    if (env && *env && std::strcmp(env, "none") != 0)
        return env;
    std::lock_guard lock(mutex_);
    return deviceName_;
}

void AudioConfig::setDeviceName(std::string v)
{
    std::lock_guard lock(mutex_);
    deviceName_ = std::move(v);
}

// The match is exact: "None" would be taken as a device name.
bool AudioConfig::forcedNoSound()
{
    const char* env = std::getenv("KAVIO_AUDIO_DEVICE");
    return env && std::strcmp(env, "none") == 0;
}

} // namespace kavio::audio
