// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavio::audio {

// Playlists a stream URL may answer with: the player's playlist formats,
// whose MIME types and extensions it hands over (KA_SetPlaylistTypes); the
// library keeps no list of its own. Thread-safe.
class NetPlaylist {
public:
    // The MIME types and file extensions (without the dot) of the playlists
    // replies are checked against, any case. None until set.
    static void setTypes(std::vector<std::string> mimeTypes, std::vector<std::string> extensions);
    // Whether a reply with this content type from this URL is a playlist.
    static bool isPlaylist(const std::string& contentType, const std::string& url);
    // The first entry that is an http(s) URL; none when there is none.
    static std::optional<std::string> firstHttpEntry(const std::string& body);
};

} // namespace kavio::audio
