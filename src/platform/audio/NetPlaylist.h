// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace kavio::audio {

// Playlists a stream URL may answer with (M3U, PLS). Pure.
class NetPlaylist {
public:
    // Whether a reply with this content type from this URL is a playlist.
    static bool isPlaylist(const std::string& contentType, const std::string& url);
    // The first entry that is an http(s) URL; none when there is none.
    static std::optional<std::string> firstHttpEntry(const std::string& body);
};

} // namespace kavio::audio
