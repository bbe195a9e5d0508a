// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLPlaylistRepository.h"

#include "platform/log/Logger.h"
#include "medialibrary/MLColumnValues.h"
#include "medialibrary/MLConnection.h"
#include "medialibrary/MLIdList.h"
#include "platform/QtLogText.h"

#include <SQLiteCpp/Statement.h>

#include <optional>

namespace kavio {

// Runs the SQL for playlists and their entries on a shared connection. Apart from insertItems, the
// methods that run statements catch SQLite errors and log them, so callers see an empty list, a 0
// or no change. insertItems lets errors through, because it runs inside a transaction that its
// caller opens and that must learn of the failure. Entries are ordered by position, which
// insertItems continues upwards and updatePositions numbers afresh.
const Logger MLPlaylistRepository::logger_{"MLPlaylistRepository"};

namespace {

// The left joins keep entries that have no track, whose track and artist columns are then NULL.
// playlistItems reads the columns by number, so a change in their order here must be made there
// too.
constexpr const char* selectItems = "    SELECT\n"
                                    "        p.itemId, p.playlistId, p.trackId, p.item, p.position,\n"
                                    "        t.trackId, t.title, t.duration, t.filePath,\n"
                                    "        ar.artistId, ar.name AS artistName\n"
                                    "    FROM playlistItem p\n"
                                    "    LEFT JOIN tracks t ON p.trackId = t.trackId\n"
                                    "    LEFT JOIN artists ar ON t.artistId = ar.artistId\n"
                                    "    WHERE p.playlistId = ?\n"
                                    "    ORDER BY p.position ASC";

} // namespace

using MLColumnValues::optionalInt;
using MLColumnValues::optionalText;
using MLColumnValues::text;

MLPlaylistRepository::MLPlaylistRepository(std::shared_ptr<MLConnection> connection)
    : connection_(std::move(connection))
{
}

// Rows whose id is not an integer or whose name is not text are skipped. On an error the rows read
// so far are dropped, so a failed read looks the same as a library without playlists.
std::vector<MLPlaylistName> MLPlaylistRepository::allPlaylists() const
{
    std::vector<MLPlaylistName> result;
    auto held = connection_->lock();
    try {
        SQLite::Statement query(connection_->database(), "SELECT * FROM playlists");
        while (query.executeStep()) {
            const SQLite::Column id = query.getColumn(0);
            const SQLite::Column name = query.getColumn(1);
            if (!id.isInteger() || !name.isText())
                continue;
            result.push_back({id.getInt64(), text(name)});
        }
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to get playlists: %@", {e.what()});
        return {};
    }
    return result;
}

// Creates the playlist first and fills it in a second step. If the filling fails, the playlist
// stays and its id is still returned; 0 means that the playlist itself was not created, as
// AUTOINCREMENT ids start at 1.
std::int64_t MLPlaylistRepository::createPlaylist(const QString& name, const std::vector<std::int64_t>& trackIds,
                                                  const std::vector<QString>& paths)
{
    auto held = connection_->lock();
    std::int64_t playlistId = 0;
    try {
        SQLite::Statement insert(connection_->database(),
                                 "    INSERT INTO playlists (name) VALUES (?) RETURNING playlistId");
        insert.bind(1, name.toStdString());
        if (!insert.executeStep())
            throw SQLite::Exception("No id returned for the new playlist");
        playlistId = insert.getColumn(0).getInt64();
        // Steps the statement to its end, as an INSERT with RETURNING is complete only when no row
        // is left.
        while (insert.executeStep()) {
        }
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to create playlist %@: %@", {name, e.what()});
        return 0;
    }
    if (trackIds.empty() && paths.empty())
        return playlistId;
    try {
        // insertItems takes the connection's lock again while this method holds it, so the lock
        // must be one that a thread can take repeatedly.
        connection_->transaction([&] { insertItems(playlistId, trackIds, paths); });
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed insert item to playlist: %@", {e.what()});
    }
    return playlistId;
}

// Track ids win: if there are any, the paths are ignored. Errors are thrown to the caller, whose
// transaction makes the entries go in together or not at all.
void MLPlaylistRepository::insertItems(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds,
                                       const std::vector<QString>& paths)
{
    auto held = connection_->lock();
    SQLite::Database& db = connection_->database();
    SQLite::Statement insert(db,
                             "    INSERT INTO playlistItem (playlistId, trackId, item, position) VALUES (?, ?, ?, ?)");
    std::int64_t maxPosition = 0;
    {
        // The maximum is taken over all playlists, not just this one. Positions within a playlist
        // can therefore have gaps, but new entries still sort after its old ones. In an empty
        // table MAX gives NULL and maxPosition stays 0.
        SQLite::Statement max(db, "SELECT MAX(position) FROM playlistItem");
        if (max.executeStep() && max.getColumn(0).isInteger())
            maxPosition = max.getColumn(0).getInt64();
    }
    const bool tracks = !trackIds.empty();
    const std::size_t count = tracks ? trackIds.size() : paths.size();
    for (std::size_t i = 0; i < count; ++i) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
        insert.bind(1, static_cast<int64_t>(playlistId));
        if (tracks) {
            insert.bind(2, static_cast<int64_t>(trackIds[i]));
            // Binding without a value stores NULL, so an entry has either a track id or a path in
            // `item`, not both.
            insert.bind(3);
        } else {
            insert.bind(2);
            insert.bind(3, paths[i].toStdString());
        }
        // With a maximum of 7, three new entries get 8, 9 and 10; the first entry ever gets 1.
        insert.bind(4, static_cast<int64_t>(maxPosition + static_cast<std::int64_t>(i) + 1));
        insert.exec();
    }
}

// An unknown id matches no row, which is not an error and is not logged.
void MLPlaylistRepository::renamePlaylist(std::int64_t playlistId, const QString& name)
{
    auto held = connection_->lock();
    try {
        SQLite::Statement update(connection_->database(), "UPDATE playlists\nSET name = ?\nWHERE playlistId = ?");
        update.bind(1, name.toStdString());
        update.bind(2, static_cast<int64_t>(playlistId));
        update.exec();
    } catch (const SQLite::Exception& e) {
        logger_.error("Error rename playlist: %@", {e.what()});
    }
}

// Only the playlist's row is deleted here; its entries go through ON DELETE CASCADE, which SQLite
// applies only on a connection with foreign keys switched on.
void MLPlaylistRepository::deletePlaylist(std::int64_t playlistId)
{
    auto held = connection_->lock();
    try {
        SQLite::Statement remove(connection_->database(), "DELETE FROM playlists WHERE playlistId = ?");
        remove.bind(1, static_cast<int64_t>(playlistId));
        remove.exec();
    } catch (const SQLite::Exception& e) {
        logger_.error("Error delete playlist: %@", {e.what()});
    }
}

std::vector<MLPlaylistItem> MLPlaylistRepository::playlistItems(std::int64_t playlistId) const
{
    std::vector<MLPlaylistItem> result;
    auto held = connection_->lock();
    try {
        SQLite::Statement query(connection_->database(), selectItems);
        query.bind(1, static_cast<int64_t>(playlistId));
        while (query.executeStep()) {
            const SQLite::Column itemId = query.getColumn(0);
            const SQLite::Column owner = query.getColumn(1);
            // The remaining columns may be NULL and are read as optional values; without these two
            // ids the entry is left out.
            if (!itemId.isInteger() || !owner.isInteger())
                continue;
            MLPlaylistItem item;
            item.itemId = itemId.getInt64();
            item.playlistId = owner.getInt64();
            item.trackId = optionalInt(query.getColumn(2));
            item.item = optionalText(query.getColumn(3));
            // The indexes jump because the position, the joined track's own id and the artist's id
            // are selected but not used.
            item.title = optionalText(query.getColumn(6));
            item.duration = optionalInt(query.getColumn(7));
            item.path = optionalText(query.getColumn(8));
            item.artist = optionalText(query.getColumn(10));
            result.push_back(std::move(item));
        }
    } catch (const SQLite::Exception& e) {
        logger_.error("Error get playlist items: %@", {e.what()});
        return {};
    }
    return result;
}

// Numbers the entries by their place in the list, from 1: items 12, 5, 9 get the positions 1, 2,
// 3. Entries that are not in the list keep their old position, so pass the whole playlist. One
// transaction keeps a failure midway from leaving a half-changed order.
void MLPlaylistRepository::updatePositions(const std::vector<MLPlaylistItem>& items)
{
    try {
        connection_->transaction([&] {
            SQLite::Statement update(connection_->database(),
                                     "    UPDATE playlistItem SET position = ? WHERE itemId = ?");
            for (std::size_t i = 0; i < items.size(); ++i) {
                update.reset();
                update.bind(1, static_cast<int64_t>(i + 1));
                update.bind(2, static_cast<int64_t>(items[i].itemId));
                update.exec();
            }
        });
    } catch (const SQLite::Exception& e) {
        logger_.error("Error change position: %@", {e.what()});
    }
}

// Deletes by entry id, so the tracks themselves stay in the library. Ids that are unknown or
// repeated do no harm, as the list only serves as a set to match against.
void MLPlaylistRepository::deleteItems(const std::vector<std::int64_t>& itemIds)
{
    if (itemIds.empty())
        return;
    auto held = connection_->lock();
    try {
        SQLite::Statement remove(connection_->database(),
                                 "DELETE FROM playlistItem WHERE itemId IN (SELECT value FROM json_each(?))");
        remove.bind(1, idListJson(itemIds));
        remove.exec();
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to delete playlist items: %@", {e.what()});
    }
}

} // namespace kavio
