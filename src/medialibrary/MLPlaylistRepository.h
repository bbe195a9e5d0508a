// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPlaylistItem.h"
#include "medialibrary/MLPlaylistName.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kavio {

class Logger;

class MLConnection;

// All SQL on `playlists` and `playlistItem`. Any thread; every call holds
// the connection's lock. Only insertItems reports failure; the others log
// it and return (an empty list where they return one).
class MLPlaylistRepository {
public:
    explicit MLPlaylistRepository(std::shared_ptr<MLConnection> connection);

    // Every playlist in creation order.
    std::vector<MLPlaylistName> allPlaylists() const;

    // A new playlist with the given tracks, else (no track ids) the given
    // bare paths, in one transaction. A failure to add the entries leaves
    // the playlist without entries. Returns the new id, 0 when the playlist
    // could not be created.
    std::int64_t createPlaylist(const QString& name, const std::vector<std::int64_t>& trackIds,
                                const std::vector<QString>& paths);

    // Appends tracks (or, when there are none, bare paths) to a playlist,
    // after every position stored in any playlist. Runs inside a transaction
    // the caller opened (MLDatabase::transaction); throws SQLite::Exception.
    void insertItems(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds,
                     const std::vector<QString>& paths);

    void renamePlaylist(std::int64_t playlistId, const QString& name);
    // Its entries go with it.
    void deletePlaylist(std::int64_t playlistId);

    // The entries of one playlist in position order.
    std::vector<MLPlaylistItem> playlistItems(std::int64_t playlistId) const;

    // Stores the given order as positions 1, 2, 3 ... in one transaction;
    // a failure leaves every position as it was.
    void updatePositions(const std::vector<MLPlaylistItem>& items);

    // Deletes entries by `itemId`.
    void deleteItems(const std::vector<std::int64_t>& itemIds);

private:
    static const Logger logger_;
    std::shared_ptr<MLConnection> connection_;
};

} // namespace kavio
