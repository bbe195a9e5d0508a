#include "medialibrary/MLTracksRepository.h"

#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLConnection.h"
#include "medialibrary/MLDateText.h"
#include "medialibrary/MLIdList.h"
#include "platform/QtLogText.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string_view>

#include <unordered_map>

namespace kavio {

namespace {

// The four name tables a track refers to by id, in the order of their
// columns in a fetched row.
struct NameTable {
    const char* table;
    const char* alias;
    const char* idColumn;
};
constexpr NameTable nameTables[] = {
    {"artists", "a", "artistId"},
    {"albums", "al", "albumId"},
    {"genres", "ge", "genreId"},
    {"mediaTypes", "mt", "mediaTypeId"},
};
enum NameTableIndex { artistTable, albumTable, genreTable, mediaTypeTable, nameTableCount };

// The tables a sort orders by, which a fetch has to join; the names of the
// others are looked up once per distinct id instead of once per row.
std::array<bool, nameTableCount> joinedTables(MLSortType sortType)
{
    switch (sortType) {
    case MLSortType::artist:
        return {true, true, false, false};
    case MLSortType::album:
        return {false, true, false, false};
    case MLSortType::genre:
        return {true, true, true, false};
    case MLSortType::mediaType:
        return {true, true, false, true};
    default:
        return {false, false, false, false};
    }
}

// The columns of a fetched row; a name of a table that isn't joined reads
// as NULL there and is looked up by its id.
std::string selectTracks(const std::array<bool, nameTableCount>& joined)
{
    auto name = [&](NameTableIndex index) {
        return joined[index] ? std::string(nameTables[index].alias) + ".name" : std::string("NULL");
    };
    std::string sql = "SELECT\n"
                      "t.trackId, t.title, t.filePath, t.duration, t.comment, t.track, t.tracks, "
                      "t.disc, t.discs, t.bitrate, t.frequency, t.playCount, t.rating, t.year, "
                      "t.artistId, "
                      + name(artistTable) + " as artistName, t.albumId, " + name(albumTable)
                      + " as albumName, t.genreId, " + name(genreTable) + " as genreName, t.mediaTypeId, "
                      + name(mediaTypeTable)
                      + " as mediaType, "
                        "t.addedAt, t.updatedAt, t.lastPlayed\n"
                        "FROM tracks t";
    for (int index = 0; index < nameTableCount; ++index) {
        if (!joined[index])
            continue;
        const NameTable& table = nameTables[index];
        sql += std::string("\nLEFT JOIN ") + table.table + " " + table.alias + " ON t." + table.idColumn + " = "
               + table.alias + "." + table.idColumn;
    }
    return sql;
}

constexpr const char* insertTrack =
    "    INSERT OR IGNORE INTO tracks (\n"
    "        title, filePath, duration, comment, track, tracks, disc, discs,\n"
    "        bitrate, frequency, year, artistId, albumId, genreId, mediaTypeId,\n"
    "        addedAt, updatedAt\n"
    "    ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,\n"
    "        datetime('now', 'localtime'), datetime('now', 'localtime'))";

constexpr const char* updateTrack =
    "    UPDATE tracks\n"
    "    SET\n"
    "    title = ?, comment = ?, track = ?, tracks = ?, disc = ?, discs = ?,\n"
    "    year = ?, artistId = ?, albumId = ?, genreId = ?, updatedAt = datetime('now', 'localtime')\n"
    "    WHERE trackId = ?";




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

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A fetch reads 100k rows and more for the songs list, so its loop works on
// SQLite's own interface: no wrapper object per column.
class RowReader {
public:
    explicit RowReader(sqlite3_stmt* statement)
        : statement_(statement)
    {
    }
    bool isInteger(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_INTEGER; }
    bool isText(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_TEXT; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string_view bytes(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
    }
    QString text(int column) const
    {
        const std::string_view b = bytes(column);
        return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    }
    std::optional<QString> optionalText(int column) const
    {
        if (!isText(column))
            return std::nullopt;
        return text(column);
    }
    std::optional<std::int64_t> optionalInt(int column) const
    {
        if (!isInteger(column))
            return std::nullopt;
        return integer(column);
    }

private:
    sqlite3_stmt* statement_;
};

// The names of one name table as a fetch meets them, by id: each name is
// read and converted once and then shared by every row that refers to it.
// A table the fetch joins gives the name in the row; else it is looked up
// by id the first time the id comes up. Ids are handed out in sequence, so
// a vector indexed by id serves the usual library; far-out ids go to a map.
class NameColumnReader {
public:
    NameColumnReader(int idColumn, int nameColumn)
        : idColumn_(idColumn)
        , nameColumn_(nameColumn)
    {
    }
    // Looks names up with `lookup` (one bound id, the name as its column)
    // instead of reading them from the row.
    void setLookup(RawStatement lookup) { lookup_ = std::move(lookup); }
    // False once a lookup failed; the fetch then fails as a whole.
    bool ok() const { return ok_; }

    std::optional<QString> read(const RowReader& row)
    {
        if (!row.isInteger(idColumn_))
            return lookup_ ? std::nullopt : row.optionalText(nameColumn_);
        const std::int64_t id = row.integer(idColumn_);
        if (id >= 0 && id < maxDenseId) {
            const auto index = static_cast<std::size_t>(id);
            if (index >= dense_.size())
                dense_.resize(std::max(index + 1, dense_.size() * 2));
            Slot& slot = dense_[index];
            if (!slot.known) {
                slot.name = name(row, id);
                slot.known = true;
            }
            return slot.name;
        }
        if (const auto it = sparse_.find(id); it != sparse_.end())
            return it->second;
        return sparse_.emplace(id, name(row, id)).first->second;
    }

private:
    std::optional<QString> name(const RowReader& row, std::int64_t id)
    {
        if (!lookup_)
            return row.optionalText(nameColumn_);
        sqlite3_stmt* statement = lookup_.get();
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, id);
        const int rc = sqlite3_step(statement);
        std::optional<QString> result;
        if (rc == SQLITE_ROW)
            result = RowReader(statement).optionalText(0);
        else if (rc != SQLITE_DONE)
            ok_ = false;
        sqlite3_reset(statement);
        return result;
    }

    static constexpr std::int64_t maxDenseId = 1 << 20;
    struct Slot {
        bool known = false;
        std::optional<QString> name;
    };
    int idColumn_;
    int nameColumn_;
    RawStatement lookup_;
    bool ok_ = true;
    std::vector<Slot> dense_;
    std::unordered_map<std::int64_t, std::optional<QString>> sparse_;
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Parses the date columns of a fetch. A library holds few distinct date
// texts (the rows of one import share them), and turning a text into a
// local date-time is the dearest part of reading a row (each conversion
// asks the system's time zone), so each distinct text is parsed once per
// fetch, up to a bound.
class DateColumnReader {
public:
    std::optional<QDateTime> read(const RowReader& row, int column)
    {
        if (!row.isText(column))
            return std::nullopt;
        const std::string_view text = row.bytes(column);
        if (const auto it = parsed_.find(text); it != parsed_.end())
            return it->second;
        auto date = MLDateText::parse(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        if (parsed_.size() < maxRemembered)
            parsed_.emplace(std::string(text), date);
        return date;
    }

private:
    static constexpr std::size_t maxRemembered = 65536;
    std::unordered_map<std::string, std::optional<QDateTime>, TextHash, std::equal_to<>> parsed_;
};

// The number of stored tracks, to size the list of a whole-library fetch;
// 0 when it can't be counted (the list then grows as it is read).
std::size_t trackCount(sqlite3* handle)
{
    sqlite3_stmt* statement = nullptr;
    std::size_t count = 0;
    if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM tracks", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        count = static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(statement, 0)));
    sqlite3_finalize(statement);
    return count;
}

} // namespace

MLTracksRepository::MLTracksRepository(std::shared_ptr<MLConnection> connection,
                                       std::shared_ptr<MLCommonRepository> common)
    : connection_(std::move(connection))
    , common_(std::move(common))
{
}

std::string MLTracksRepository::orderClause(MLSortType sortType, bool ascending)
{
    const std::string d = ascending ? "ASC" : "DESC";
    std::string primary;
    switch (sortType) {
    case MLSortType::artist:
        primary = "a.name " + d + ", al.name " + d;
        break;
    case MLSortType::album:
        primary = "al.name " + d;
        break;
    case MLSortType::genre:
        primary = "ge.name " + d + ", a.name " + d + ", al.name " + d;
        break;
    case MLSortType::mediaType:
        primary = "mt.name " + d + ", a.name " + d + ", al.name " + d;
        break;
    default:
        // "+" keeps SQLite from walking the title index row by row (a
        // table lookup per row): reading the table whole and sorting it
        // takes half the time for the whole library and a quarter for a
        // search. The order is the same.
        primary = std::string("+t.") + rawValue(sortType) + " " + d;
        break;
    }
    return " ORDER BY " + primary + ", t.disc " + d + ", t.discs " + d + ", t.track " + d;
}

std::vector<MLTrackItem> MLTracksRepository::fetchTracks(const std::optional<QString>& query,
                                                         const std::vector<std::int64_t>& ids, MLSortType sortType,
                                                         bool ascending) const
{
    std::size_t rowsRead = 0;
    return fetch(query, ids, sortType, ascending, std::nullopt, rowsRead);
}

MLTracksRepository::Page MLTracksRepository::fetchFirstTracks(const std::optional<QString>& query,
                                                              MLSortType sortType, bool ascending,
                                                              std::size_t count) const
{
    count = std::max<std::size_t>(count, 1);
    std::size_t rowsRead = 0;
    Page page;
    page.tracks = fetch(query, {}, sortType, ascending, count, rowsRead);
    // A page that filled its limit may or may not have been followed by
    // more rows: only the whole fetch tells.
    page.complete = rowsRead < count;
    return page;
}

std::vector<MLTrackItem> MLTracksRepository::fetch(const std::optional<QString>& query,
                                                   const std::vector<std::int64_t>& ids, MLSortType sortType,
                                                   bool ascending, std::optional<std::size_t> limit,
                                                   std::size_t& rowsRead) const
{
    rowsRead = 0;
    const auto joined = joinedTables(sortType);
    std::string sql = selectTracks(joined);
    enum class Filter { none, ids, query } filter = Filter::none;
    if (!ids.empty()) {
        sql += " WHERE t.trackId IN (SELECT value FROM json_each(?))";
        filter = Filter::ids;
    } else if (query && !query->isEmpty()) {
        // The artist names are matched in their own table, once, instead of
        // joining each track to its artist.
        sql += " WHERE t.title LIKE ?1 OR t.artistId IN (SELECT artistId FROM artists WHERE name LIKE ?1)";
        filter = Filter::query;
    }
    sql += orderClause(sortType, ascending);
    if (limit)
        sql += " LIMIT " + std::to_string(*limit);

    auto held = connection_->lock();
    sqlite3* handle = connection_->database().getHandle();
    auto prepare = [handle](const std::string& text) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(handle, text.c_str(), static_cast<int>(text.size()), &prepared, nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            return RawStatement();
        }
        return RawStatement(prepared);
    };
    RawStatement statement = prepare(sql);
    if (!statement)
        return {}; // a statement that can't be prepared gives no tracks
    NameColumnReader artists(14, 15), albums(16, 17), genres(18, 19), mediaTypes(20, 21);
    NameColumnReader* names[] = {&artists, &albums, &genres, &mediaTypes};
    for (int index = 0; index < nameTableCount; ++index) {
        if (joined[index])
            continue;
        const NameTable& table = nameTables[index];
        RawStatement lookup =
            prepare(std::string("SELECT name FROM ") + table.table + " WHERE " + table.idColumn + " = ?");
        if (!lookup)
            return {};
        names[index]->setLookup(std::move(lookup));
    }
    if (filter == Filter::ids) {
        const std::string json = idListJson(ids);
        sqlite3_bind_text(statement.get(), 1, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
    } else if (filter == Filter::query) {
        const QByteArray pattern = ("%" + *query + "%").toUtf8();
        for (int index : {1, 2})
            sqlite3_bind_text(statement.get(), index, pattern.constData(), static_cast<int>(pattern.size()),
                              SQLITE_TRANSIENT);
    }

    std::vector<MLTrackItem> result;
    if (filter == Filter::ids)
        result.reserve(ids.size());
    else if (limit)
        result.reserve(*limit);
    else if (filter == Filter::none)
        result.reserve(trackCount(handle));
    const RowReader row(statement.get());
    DateColumnReader dates; // one for all three columns: they share their texts
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        ++rowsRead;
        if (!row.isInteger(0) || !row.isText(2) || !row.isInteger(3))
            continue;
        auto mediaType = mediaTypes.read(row);
        if (!mediaType)
            continue;
        // Filled in place: a track record is large, and moving 100k of them
        // into the list costs more than building them there.
        MLTrackItem& item = result.emplace_back();
        item.trackId = row.integer(0);
        item.filePath = row.text(2);
        item.duration = row.integer(3);
        item.mediaType = std::move(*mediaType);
        item.title = row.optionalText(1);
        item.comment = row.optionalText(4);
        item.track = row.optionalInt(5);
        item.tracks = row.optionalInt(6);
        item.disc = row.optionalInt(7);
        item.discs = row.optionalInt(8);
        item.bitrate = row.optionalInt(9);
        item.frequency = row.optionalInt(10);
        item.playCount = row.optionalInt(11);
        item.rating = row.optionalInt(12);
        item.year = row.optionalText(13);
        item.artist = artists.read(row);
        item.album = albums.read(row);
        item.genre = genres.read(row);

        const char* dateNames[] = {"addedAt", "updatedAt"};
        QDateTime* targets[] = {&item.addedAt, &item.updatedAt};
        for (int i = 0; i < 2; ++i) {
            if (const auto date = dates.read(row, 22 + i)) {
                *targets[i] = *date;
            } else {
                *targets[i] = QDateTime::fromSecsSinceEpoch(0);
                logger_.error("Can't read %@ of track %@: %@. It reads as 1970-01-01",
                              {dateNames[i], item.trackId, row.isText(22 + i) ? row.text(22 + i) : QString("not a text")});
            }
        }
        item.lastPlayed = dates.read(row, 24);
    }
    if (rc == SQLITE_DONE && !(artists.ok() && albums.ok() && genres.ok() && mediaTypes.ok()))
        rc = SQLITE_ERROR;
    if (rc != SQLITE_DONE) {
        rowsRead = 0;
        logger_.error("Failed to fetch tracks: %@", {sqlite3_errmsg(handle)});
        return {};
    }
    return result;
}

void MLTracksRepository::saveTracks(const std::vector<MLTrackItem>& items, bool update)
{
    if (items.empty())
        return;
    const char* label = update ? "Update" : "Insert";
    std::unordered_map<QString, std::int64_t> artists, genres, albums, mediaTypes;

    // The id of a present, non-empty name (any name for media types), else nothing.
    auto nameId = [this](std::unordered_map<QString, std::int64_t>& cache, MLCommonItemType type,
                         const std::optional<QString>& name, bool allowEmpty) -> std::optional<std::int64_t> {
        if (!name || (name->isEmpty() && !allowEmpty))
            return std::nullopt;
        if (const auto it = cache.find(*name); it != cache.end())
            return it->second;
        const std::int64_t id = common_->getOrCreateId(type, *name);
        cache.emplace(*name, id);
        return id;
    };

    try {
        connection_->transaction([&] {
            SQLite::Statement statement(connection_->database(), update ? updateTrack : insertTrack);
            for (const MLTrackItem& item : items) {
                try {
                    statement.tryReset();
                    statement.clearBindings();
                    const auto artistId = nameId(artists, MLCommonItemType::artist, item.artist, false);
                    const auto genreId = nameId(genres, MLCommonItemType::genre, item.genre, false);
                    const auto albumId = nameId(albums, MLCommonItemType::album, item.album, false);
                    if (update) {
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
                        statement.bind(11, static_cast<int64_t>(item.trackId));
                    } else {
                        const auto mediaTypeId =
                            nameId(mediaTypes, MLCommonItemType::mediaType, item.mediaType, true);
                        bindText(statement, 1, item.title);
                        statement.bind(2, item.filePath.toStdString());
                        statement.bind(3, static_cast<int64_t>(item.duration));
                        bindText(statement, 4, item.comment);
                        bindInt(statement, 5, item.track);
                        bindInt(statement, 6, item.tracks);
                        bindInt(statement, 7, item.disc);
                        bindInt(statement, 8, item.discs);
                        bindInt(statement, 9, item.bitrate);
                        bindInt(statement, 10, item.frequency);
                        bindText(statement, 11, item.year);
                        bindInt(statement, 12, artistId);
                        bindInt(statement, 13, albumId);
                        bindInt(statement, 14, genreId);
                        bindInt(statement, 15, mediaTypeId);
                    }
                    statement.exec();
                } catch (const SQLite::Exception& e) {
                    logger_.error("%@ item error. Item path: %@. Error: %@", {label, item.filePath, e.what()});
                }
            }
        });
    } catch (const SQLite::Exception& e) {
        logger_.error("%@ items error: %@", {label, e.what()});
    }
}

void MLTracksRepository::deleteTracks(const std::vector<std::int64_t>& ids)
{
    if (ids.empty())
        return;
    auto held = connection_->lock();
    try {
        SQLite::Statement statement(connection_->database(),
                                    "DELETE FROM tracks WHERE trackId IN (SELECT value FROM json_each(?))");
        statement.bind(1, idListJson(ids));
        statement.exec();
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to delete items: %@", {e.what()});
    }
}

} // namespace kavio
