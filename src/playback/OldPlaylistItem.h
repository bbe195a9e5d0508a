// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {

// One entry of the queue file "KaVio.autosaved" that earlier versions kept,
// with its fields in the file's order; each is stored under a JSON key equal
// to its name. Only the migration reads it (PlaylistMigration).
struct OldPlaylistItem {
    std::optional<QString> streamName;
    std::optional<QString> artist;
    QString title;
    // The entry's address as the file stores it; entries without one are
    // dropped by the migration.
    std::optional<QString> url;
    // Seconds; 0 means the entry starts at the beginning of its file.
    std::int64_t beginOffset = 0;
    // Seconds, kept as stored (0 and negative values included).
    std::int64_t duration = 0;
    bool saveable = false;
    bool isNowPlaying = false;
};

} // namespace kavio
