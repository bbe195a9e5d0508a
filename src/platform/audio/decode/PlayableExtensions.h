// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kavio::audio {

// A file extension the player offers (lower case, no dot) and the FFmpeg
// demuxer that reads it. Never a playlist or video extension.
struct PlayableFormat {
    const char* ext;
    const char* demuxer;
};

// Every playable format. Fixed, so asking doesn't load the FFmpeg module;
// a test checks each demuxer against the module's whitelist and FFmpeg.
std::span<const PlayableFormat> playableFormats();
// The extensions of playableFormats().
std::vector<std::string> playableExtensions();

} // namespace kavio::audio
