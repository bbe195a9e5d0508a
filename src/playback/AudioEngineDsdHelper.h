// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/KavioAudio.h"

#include <cstdint>
#include <vector>

namespace kavio {

// Whether the output can take DSD over PCM, and up to which rate: asked of
// the exclusive device's hardware (not the sound server's plug) on every
// call. Any thread; never fails (any failure means "no DSD over PCM", and
// DSD files are then played as PCM). Virtual so that tests can stand in for
// a device they don't have.
class AudioEngineDsdHelper {
public:
    struct Capability {
        bool canPlay = false; // a 24-bit (or wider) linear PCM format at 176.4 kHz or more
        int64_t maxRate = 0; // highest rate of those formats, Hz; 0 when none
    };

    virtual ~AudioEngineDsdHelper() = default;
    virtual Capability dsdCapability() const;

    // The capability a device's hardware formats give. Pure.
    static Capability capabilityOf(const std::vector<KA_OUTPUTFORMAT>& formats);
};

} // namespace kavio
