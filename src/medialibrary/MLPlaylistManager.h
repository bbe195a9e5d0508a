// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPlaylistName.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavio {

class Logger;

class MLDatabase;
class MLPlaylistManagerDelegate;

// Keeps track of the playlist shown in the library's playlist pane and hands
// playlists and their entries to its delegate. Without a database every read
// gives an empty list and every write does nothing.
//
// Threads: the caller's (the library controller calls it on the main
// thread). Failures of the store are logged by it; nothing throws.
class MLPlaylistManager : public std::enable_shared_from_this<MLPlaylistManager> {
public:
    using AllPlaylistsCallback = std::function<std::vector<MLPlaylistName>()>;
    using AddItemsCallback = std::function<void(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds,
                                                const QStringList& paths)>;

    // The playlist whose entries were loaded last; none at start.
    const std::optional<std::int64_t>& playlistIdCache() const { return playlistIdCache_; }

    void setDatabase(std::shared_ptr<MLDatabase> database) { database_ = std::move(database); }
    const std::shared_ptr<MLDatabase>& database() const { return database_; }
    // Not owned; the delegate clears itself (setDelegate(nullptr)) before it goes.
    void setDelegate(MLPlaylistManagerDelegate* delegate) { delegate_ = delegate; }

    // Reads every playlist and passes the list to the delegate.
    void reloadPlaylists();
    // With an id: makes it the current playlist, reads its entries and
    // passes them to the delegate. Without one: nothing changes.
    void reloadPlaylistItems(std::optional<std::int64_t> playlistId);
    // Appends entries to the current playlist (track ids win over paths) in
    // one transaction; nothing without a current playlist. Does not reload.
    void addItems(const std::vector<std::int64_t>& trackIds, const QStringList& paths);
    // The same for any playlist.
    void addItems(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds, const QStringList& paths);

    // For the add-to-playlist menus of the library lists. Both hold the
    // manager weakly (the manager must be owned by a std::shared_ptr) and
    // do nothing, or give an empty list, once it is gone.
    const AllPlaylistsCallback& allPlaylistsCallback();
    const AddItemsCallback& addItemsToPlaylistCallback();

private:
    std::vector<MLPlaylistName> allPlaylists() const;

    // Insert failures are reported under the playlist store's name.
    static const Logger log_;
    std::optional<std::int64_t> playlistIdCache_;
    std::shared_ptr<MLDatabase> database_;
    MLPlaylistManagerDelegate* delegate_ = nullptr;
    AllPlaylistsCallback allPlaylistsCallback_;
    AddItemsCallback addItemsToPlaylistCallback_;
};

} // namespace kavio
