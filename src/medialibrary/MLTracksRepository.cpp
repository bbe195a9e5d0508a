// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTracksRepository.h"

#include "platform/log/Logger.h"
#include "foundation/TextCollator.h"
#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLConnection.h"
#include "medialibrary/MLIdList.h"
#include "medialibrary/MLRowReader.h"
#include "medialibrary/MLTrackFetch.h"
#include "medialibrary/MLTrackInserter.h"
#include "platform/QtLogText.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kavio {

// Reads, updates, inserts and deletes the library's tracks over one shared connection. Reads meet
// in fetch, which leaves the querying to MLTrackFetch and chooses between an id order, a limited
// first page and all rows; fetchTrackList keeps only the ids and gives the list callbacks that
// come back here for records or paths. saveTracks updates rows itself but passes new ones to the
// shared inserter. Methods that use the database directly take the connection's lock before
// touching it, and the update path runs inside the connection's transaction.
const Logger MLTracksRepository::logger_{"MLTracksRepository"};

namespace {

// The placeholders are numbered by position, and saveTracks binds them as 1 to 13 with trackId
// last, so a column added here shifts the indexes there. The path, duration and media type are not
// written, which is why pathSearch needs no new value either.
constexpr const char* updateTrack =
    "    UPDATE tracks\n"
    "    SET\n"
    "    title = ?, comment = ?, track = ?, tracks = ?, disc = ?, discs = ?,\n"
    "    year = ?, artistId = ?, albumId = ?, genreId = ?, titleKey = ?, titleSearch = ?,\n"
    "    updatedAt = datetime('now', 'localtime')\n"
    "    WHERE trackId = ?";

// No value is stored as NULL, while an empty text stays an empty text; the two remain distinct in
// the table.
void bindText(SQLite::Statement& statement, int index, const std::optional<QString>& text)
{
    if (text)
        statement.bind(index, text->toStdString());
    else
        statement.bind(index);
}

void bindInt(SQLite::Statement& statement, int index, const std::optional<std::int64_t>& value)
{
    if (value)
        statement.bind(index, static_cast<int64_t>(*value));
    else
        statement.bind(index);
}

} // namespace

// The inserter is given the members, since the parameters have been moved from by then. This
// relies on connection_ and common_ being declared before inserter_ in the class.
MLTracksRepository::MLTracksRepository(std::shared_ptr<MLConnection> connection,
                                       std::shared_ptr<MLCommonRepository> common)
    : connection_(std::move(connection))
    , common_(std::move(common))
    , inserter_(std::make_shared<MLTrackInserter>(connection_, common_))
{
}

std::vector<MLTrackItem> MLTracksRepository::fetchTracks(const std::optional<QString>& query,
                                                         const std::vector<std::int64_t>& ids, MLSortType sortType,
                                                         bool ascending, const MLSearchFields& fields) const
{
    std::size_t rowsRead = 0;
    return fetch(query, ids, sortType, ascending, fields, std::nullopt, rowsRead);
}

MLTracksRepository::Page MLTracksRepository::fetchFirstTracks(const std::optional<QString>& query, MLSortType sortType,
                                                              bool ascending, std::size_t count,
                                                              const MLSearchFields& fields) const
{
    // A limit of zero would make the completeness test below false for every result, so at least
    // one row is asked for.
    count = std::max<std::size_t>(count, 1);
    std::size_t rowsRead = 0;
    Page page;
    page.tracks = fetch(query, {}, sortType, ascending, fields, count, rowsRead);
    // A page that filled its limit may or may not have been followed by
    // more rows: only the whole fetch tells.
    page.complete = rowsRead < count;
    return page;
}

MLTrackList MLTracksRepository::fetchTrackList(const std::optional<QString>& query,
                                               const std::vector<std::int64_t>& ids, MLSortType sortType,
                                               bool ascending, const MLSearchFields& fields) const
{
    std::size_t rowsRead = 0;
    std::vector<std::int64_t> order;
    fetch(query, ids, sortType, ascending, fields, std::nullopt, rowsRead, &order);
    // The list may outlive the repository, so its callbacks hold a weak reference and give nothing
    // once the repository is gone. The repository must itself be owned by a shared_ptr, or this
    // reference is empty from the start.
    std::weak_ptr<const MLTracksRepository> source = weak_from_this();
    return MLTrackList(
        std::move(order),
        [source](const std::vector<std::int64_t>& trackIds) {
            const auto repository = source.lock();
            return repository ? repository->readTracks(trackIds) : std::vector<MLTrackItem>();
        },
        [source](const std::vector<std::int64_t>& trackIds) {
            const auto repository = source.lock();
            return repository ? repository->readPaths(trackIds) : std::vector<std::pair<std::int64_t, QString>>();
        });
}

std::vector<std::pair<std::int64_t, QString>> MLTracksRepository::readPaths(const std::vector<std::int64_t>& ids) const
{
    std::vector<std::pair<std::int64_t, QString>> found;
    if (ids.empty())
        return found;
    // The rows a fetch would give: a path, a length and a named media type.
    // Many ids (every row selected) are looked for in one pass over the
    // table: a list of them for SQLite to look each one up costs more.
    const bool scan = ids.size() > scanFromIds;
    const std::string sql = std::string("SELECT t.trackId, t.filePath FROM tracks t WHERE ") +
                            (scan ? "" : "t.trackId IN (SELECT value FROM json_each(?1)) AND ") +
                            "typeof(t.trackId) = 'integer' AND typeof(t.filePath) = 'text' "
                            "AND typeof(t.duration) = 'integer' AND EXISTS (SELECT 1 FROM mediaTypes m "
                            "WHERE m.mediaTypeId = t.mediaTypeId AND m.name IS NOT NULL)";
    // In a scan the SQL has no parameter, so the ids go into a set and are matched row by row
    // below; otherwise they are bound as one JSON text. Either way a track comes out once, even if
    // its id was given twice.
    const std::string json = scan ? std::string() : idListJson(ids);
    std::unordered_set<std::int64_t> wanted;
    if (scan)
        wanted.insert(ids.begin(), ids.end());
    // Held to the end of the method, so that the error text read from the handle belongs to this
    // statement and not to another thread's call.
    auto held = connection_->lock();
    sqlite3* handle = connection_->database().getHandle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        logger_.error("Failed to read track paths: %@", {sqlite3_errmsg(handle)});
        return found;
    }
    // Declared after json and the lock, so it is destroyed before both: the text bound with
    // SQLITE_STATIC is not copied and has to outlive its use by the statement.
    MLStatement statement(raw);
    if (!scan)
        sqlite3_bind_text(raw, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
    found.reserve(ids.size());
    const MLRowReader row(raw);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (!scan || wanted.count(row.integer(0)))
            found.emplace_back(row.integer(0), row.text(1));
    }
    // A loop that ended in an error has seen only part of the rows; they are dropped rather than
    // passed off as the full answer.
    if (rc != SQLITE_DONE) {
        logger_.error("Failed to read track paths: %@", {sqlite3_errmsg(handle)});
        found.clear();
    }
    return found;
}

std::vector<MLTrackItem> MLTracksRepository::readTracks(const std::vector<std::int64_t>& ids) const
{
    // An empty id list means no restriction to fetch, so without this test a request for nothing
    // would read the whole library.
    if (ids.empty())
        return {};
    std::size_t rowsRead = 0;
    // The sort is arbitrary here: MLTrackList places the records by id, whatever order they come
    // in.
    return fetch(std::nullopt, ids, MLSortType::duration, true, {}, std::nullopt, rowsRead);
}

std::vector<MLTrackItem> MLTracksRepository::fetch(const std::optional<QString>& query,
                                                   const std::vector<std::int64_t>& ids, MLSortType sortType,
                                                   bool ascending, const MLSearchFields& fields,
                                                   std::optional<std::size_t> limit, std::size_t& rowsRead,
                                                   std::vector<std::int64_t>* order) const
{
    // Set before anything can return early, so a failed load reports zero rows.
    rowsRead = 0;
    auto held = connection_->lock();
    // A lambda, so that each early return still reaches the cache release below, after the
    // MLTrackFetch has been destroyed and while the lock is still held.
    auto read = [&]() -> std::vector<MLTrackItem> {
        MLTrackFetch fetch(connection_->database().getHandle(), connection_->collator(), logger_,
                           {query, ids, sortType, ascending, fields});
        if (!fetch.load())
            return {};
        // The order is tested before the limit: a caller that passes a vector gets ids in it and
        // an empty result.
        if (order) {
            fetch.readOrder(*order, rowsRead);
            return {};
        }
        if (limit) {
            // The first rows by title come from a walk of the titles' index
            // where it finds them soon; else every row is read for them.
            if (auto walked = fetch.walkTitleIndex(*limit, rowsRead))
                return std::move(*walked);
            return fetch.readFirstRows(*limit, rowsRead);
        }
        return fetch.readAll(rowsRead);
    };
    std::vector<MLTrackItem> tracks = read();
    // A pass over every row (the whole library, a search) leaves the file's
    // pages cached: given back, they are not held while the list is shown.
    // A first page and a few ids read little and keep theirs.
    if (!limit && ids.empty())
        connection_->releaseCache();
    return tracks;
}

// Rebuilds the stored sort keys and search texts of every track with the connection's present
// collator. Keys are only comparable with keys from the same collation, so all rows have to be
// redone together. Database exceptions are not caught here and reach the caller.
void MLTracksRepository::refreshSortKeys()
{
    auto held = connection_->lock();
    SQLite::Database& db = connection_->database();
    const TextCollator& collator = connection_->collator();
    SQLite::Statement select(db, "SELECT trackId, title, filePath FROM tracks");
    SQLite::Statement update(db, "UPDATE tracks SET titleKey = ?, titleSearch = ?, pathSearch = ? WHERE trackId = ?");
    std::string key;
    while (select.executeStep()) {
        const SQLite::Column title = select.getColumn(1);
        const QString path = QString::fromStdString(select.getColumn(2).getString());
        // The same fallback as when tracks are saved: an untitled "/m/Song.mp3" gets the key and
        // search text of "Song". Keys made from the bare title column would sort it elsewhere.
        const QString shown = MLTrackItem::shownTitle(
            title.isNull() ? std::nullopt : std::optional<QString>(QString::fromStdString(title.getString())), path);
        // appendSortKey adds to the string, so the previous row's key has to be emptied first; the
        // buffer is reused between rows.
        key.clear();
        collator.appendSortKey(shown, key);
        update.reset();
        update.bind(1, key.data(), static_cast<int>(key.size()));
        update.bind(2, collator.searchText(shown).toStdString());
        update.bind(3, collator.searchText(path).toStdString());
        update.bind(4, select.getColumn(0).getInt64());
        update.exec();
    }
}

// With update set, rows are found by trackId, and an id no longer in the table changes nothing and
// raises no error. An item that fails is logged and the loop goes on, so the others are still
// committed; an exception from the transaction itself is logged as a failure of the batch.
void MLTracksRepository::saveTracks(const std::vector<MLTrackItem>& items, bool update)
{
    if (items.empty())
        return;
    if (!update) {
        insertTracks(items);
        return;
    }
    // Name ids are remembered for this call only. Names created in a transaction that is rolled
    // back lose their rows, and ids kept longer could then point to nothing.
    std::unordered_map<QString, std::int64_t> artists, genres, albums;
    std::string key;
    try {
        connection_->transaction([&] {
            SQLite::Statement statement(connection_->database(), updateTrack);
            for (const MLTrackItem& item : items) {
                try {
                    // After a failed step, sqlite3_reset returns that step's error again. tryReset
                    // hands it back as a code instead of throwing, so one bad item does not make
                    // the next one fail too.
                    statement.tryReset();
                    statement.clearBindings();
                    const auto artistId = nameId(artists, MLCommonItemType::artist, item.artist, false);
                    const auto genreId = nameId(genres, MLCommonItemType::genre, item.genre, false);
                    const auto albumId = nameId(albums, MLCommonItemType::album, item.album, false);
                    bindText(statement, 1, item.title);
                    bindText(statement, 2, item.comment);
                    bindInt(statement, 3, item.track);
                    bindInt(statement, 4, item.tracks);
                    bindInt(statement, 5, item.disc);
                    bindInt(statement, 6, item.discs);
                    bindText(statement, 7, item.year);
                    bindInt(statement, 8, artistId);
                    bindInt(statement, 9, albumId);
                    bindInt(statement, 10, genreId);
                    const QString shownTitle = item.shownTitle();
                    key.clear();
                    connection_->collator().appendSortKey(shownTitle, key);
                    // Bound with its length as a blob, because a sort key is bytes and not text.
                    // SQLite compares blobs byte by byte, and SQLiteCpp copies the value, so the
                    // buffer can be reused.
                    statement.bind(11, key.data(), static_cast<int>(key.size()));
                    statement.bind(12, connection_->collator().searchText(shownTitle).toStdString());
                    statement.bind(13, static_cast<int64_t>(item.trackId));
                    statement.exec();
                } catch (const SQLite::Exception& e) {
                    logger_.error("%@ item error. Item path: %@. Error: %@", {"Update", item.filePath, e.what()});
                }
            }
        });
    } catch (const SQLite::Exception& e) {
        logger_.error("%@ items error: %@", {"Update", e.what()});
    }
}

// Looks a name up in the caller's map before asking the common repository, so a name shared by
// many tracks of a batch costs one lookup. A missing name, or an empty one unless allowed, gives
// no id, and bindInt then stores NULL.
std::optional<std::int64_t> MLTracksRepository::nameId(std::unordered_map<QString, std::int64_t>& cache,
                                                       MLCommonItemType type, const std::optional<QString>& name,
                                                       bool allowEmpty)
{
    if (!name || (name->isEmpty() && !allowEmpty))
        return std::nullopt;
    if (const auto it = cache.find(*name); it != cache.end())
        return it->second;
    const std::int64_t id = common_->getOrCreateId(type, *name);
    cache.emplace(*name, id);
    return id;
}

void MLTracksRepository::insertTracks(const std::vector<MLTrackItem>& items) { inserter_->insert(items); }

void MLTracksRepository::deleteTracks(const std::vector<std::int64_t>& ids)
{
    if (ids.empty())
        return;
    auto held = connection_->lock();
    try {
        // The ids travel as one JSON parameter, so the statement's text and its parameter count
        // stay the same for any number of them. As a single statement it removes all the rows or,
        // on an error, none; ids not in the table are ignored.
        SQLite::Statement statement(connection_->database(),
                                    "DELETE FROM tracks WHERE trackId IN (SELECT value FROM json_each(?))");
        statement.bind(1, idListJson(ids));
        statement.exec();
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to delete items: %@", {e.what()});
    }
}

} // namespace kavio
