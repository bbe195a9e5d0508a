// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/Decoders.h"

#include <span>
#include <string>
#include <vector>

namespace kavio::audio {

// What the player offers to open, made of what the decoders declare
// (DecoderDescriptor::formats and mimeTypes) in table order, each named
// once. Fixed, so asking doesn't load the FFmpeg module; a test checks each
// demuxer against the module's whitelist and FFmpeg.
std::span<const PlayableFormat> playableFormats();
// The extensions of playableFormats().
std::vector<std::string> playableExtensions();
// The MIME types of those files.
std::vector<std::string> playableMimeTypes();

} // namespace kavio::audio
