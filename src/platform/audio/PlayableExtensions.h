#pragma once

#include <string>
#include <vector>

namespace kavio::audio {

// The playable file extensions of our audio table that this FFmpeg build
// can demux (lower case, no dot). Never a playlist or video extension.
std::vector<std::string> playableExtensions();

} // namespace kavio::audio
