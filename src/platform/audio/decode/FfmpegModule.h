// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/FfmpegModuleApi.h"

#include <string>

namespace kavio::audio {

// The FFmpeg module (its decoders and its resampler), loaded once on first
// use (from the private library folder beside the program). Any thread.
class FfmpegModule {
public:
    // The module's functions; null, with the reason logged once, when it
    // can't be loaded (missing, unreadable, a different version).
    static const FfmpegModuleApi* api();
    // Whether the module has been loaded into this process.
    static bool loaded();
    // Where it is looked for.
    static std::string path();
};

} // namespace kavio::audio
