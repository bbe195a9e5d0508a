// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {

// One entry of a library playlist. A track entry has `trackId` and the
// track's `artist`, `title`, `duration` and `path`; a bare-path entry has
// only `item`.
struct MLPlaylistItem {
    std::int64_t itemId = 0;
    std::optional<std::int64_t> trackId;
    std::int64_t playlistId = 0;
    std::optional<QString> item;
    std::optional<QString> artist;
    std::optional<QString> title;
    std::optional<std::int64_t> duration;
    std::optional<QString> path;

    bool operator==(const MLPlaylistItem&) const = default;
};

} // namespace kavio
