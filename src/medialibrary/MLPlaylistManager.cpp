// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLPlaylistManager.h"

#include "platform/log/Logger.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLPlaylistManagerDelegate.h"
#include "medialibrary/MLPlaylistRepository.h"

#include <exception>

namespace kavio {

// Stands between the library's playlist store and the delegate that shows its contents. The reload
// methods read through the database and hand the result on, an empty list when there is no
// database. reloadPlaylistItems also remembers its playlist, which the shorter addItems then uses
// as its target, so it must have run with an id first. The menu callbacks are built on first use,
// kept, and lead to the same reads and writes.
const Logger MLPlaylistManager::log_{"MLPlaylistRepository"};

std::vector<MLPlaylistName> MLPlaylistManager::allPlaylists() const
{
    return database_ ? database_->playlists().allPlaylists() : std::vector<MLPlaylistName>{};
}

void MLPlaylistManager::reloadPlaylists()
{
    const auto playlists = allPlaylists();
    if (delegate_)
        delegate_->playlistsLoaded(playlists);
}

void MLPlaylistManager::reloadPlaylistItems(std::optional<std::int64_t> playlistId)
{
    if (!playlistId)
        return;
    // Set before the delegate is called, so a delegate that asks for the current playlist gets the
    // one these entries belong to.
    playlistIdCache_ = playlistId;
    const auto items = database_ ? database_->playlists().playlistItems(*playlistId) : std::vector<MLPlaylistItem>{};
    if (delegate_)
        delegate_->playlistItemsLoaded(items);
}

void MLPlaylistManager::addItems(const std::vector<std::int64_t>& trackIds, const QStringList& paths)
{
    if (!playlistIdCache_)
        return;
    addItems(*playlistIdCache_, trackIds, paths);
}

void MLPlaylistManager::addItems(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds,
                                 const QStringList& paths)
{
    if (!database_ || (trackIds.empty() && paths.isEmpty()))
        return;
    const std::vector<QString> texts(paths.begin(), paths.end());
    // This copy keeps the database alive until the transaction ends, even if database_ is replaced
    // meanwhile.
    const auto database = database_;
    try {
        database->transaction([&] { database->playlists().insertItems(playlistId, trackIds, texts); });
    } catch (const std::exception& e) {
        log_.error("Failed insert item to playlist: %@", {e.what()});
    }
}

const MLPlaylistManager::AllPlaylistsCallback& MLPlaylistManager::allPlaylistsCallback()
{
    if (!allPlaylistsCallback_) {
        // The manager stores this callback itself, so a strong pointer in it would be a cycle that
        // keeps the manager alive for good. A first call before a shared_ptr owns the manager
        // would store a callback that stays empty.
        std::weak_ptr<MLPlaylistManager> weak = weak_from_this();
        allPlaylistsCallback_ = [weak] {
            const auto self = weak.lock();
            return self ? self->allPlaylists() : std::vector<MLPlaylistName>{};
        };
    }
    return allPlaylistsCallback_;
}

const MLPlaylistManager::AddItemsCallback& MLPlaylistManager::addItemsToPlaylistCallback()
{
    if (!addItemsToPlaylistCallback_) {
        std::weak_ptr<MLPlaylistManager> weak = weak_from_this();
        addItemsToPlaylistCallback_ = [weak](std::int64_t playlistId, const std::vector<std::int64_t>& trackIds,
                                             const QStringList& paths) {
            if (const auto self = weak.lock())
                self->addItems(playlistId, trackIds, paths);
        };
    }
    return addItemsToPlaylistCallback_;
}

} // namespace kavio
