// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio::audio {

// ALSA prints its own complaints ("ALSA lib pcm.c:...: Unknown PCM ...")
// straight to stderr, several at every start while the devices are
// probed. Once installed, they go through the logger instead, at debug
// level in the "ALSA" category: the errors that matter are reported by the
// callers with their context. Any thread; installing twice does nothing.
class AlsaErrorHandler {
public:
    static void install();
};

} // namespace kavio::audio
