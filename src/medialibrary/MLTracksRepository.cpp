// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTracksRepository.h"

#include "platform/log/Logger.h"
#include "medialibrary/MLCollator.h"
#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLConnection.h"
#include "medialibrary/MLDateText.h"
#include "medialibrary/MLIdList.h"
#include "medialibrary/MLTrackInserter.h"
#include "platform/QtLogText.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace kavio {

const Logger MLTracksRepository::logger_{"MLTracksRepository"};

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

// The columns of a fetched row (a statement adds "FROM tracks t"). The names are looked up by id, once per
// distinct id, not joined to every row; the name columns read as NULL.
constexpr const char* selectTracks = "SELECT\n"
                                     "t.trackId, t.title, t.filePath, t.duration, t.comment, t.track, t.tracks, "
                                     "t.disc, t.discs, t.bitrate, t.frequency, t.playCount, t.rating, t.year, "
                                     "t.artistId, NULL, t.albumId, NULL, t.genreId, NULL, t.mediaTypeId, NULL, "
                                     "t.addedAt, t.updatedAt, t.lastPlayed";

constexpr const char* updateTrack =
    "    UPDATE tracks\n"
    "    SET\n"
    "    title = ?, comment = ?, track = ?, tracks = ?, disc = ?, discs = ?,\n"
    "    year = ?, artistId = ?, albumId = ?, genreId = ?, titleKey = ?, titleSearch = ?,\n"
    "    updatedAt = datetime('now', 'localtime')\n"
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
    sqlite3_stmt* statement() const { return statement_; }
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
// looked up and converted once and then shared by every row that refers to
// it. Ids are handed out in sequence, so a vector indexed by id serves the
// usual library; far-out ids go to a map.
class NameLookup {
public:
    // `lookup`: one bound id, the name as its column.
    explicit NameLookup(RawStatement lookup)
        : lookup_(std::move(lookup))
    {
    }
    // False once a lookup failed; the fetch then fails as a whole.
    bool ok() const { return ok_; }

    // The name of an id; nothing for no id (nullValue) or no row.
    const std::optional<QString>& name(std::int64_t id)
    {
        static const std::optional<QString> none;
        if (id == std::numeric_limits<std::int64_t>::min())
            return none;
        if (id >= 0 && id < maxDenseId) {
            const auto index = static_cast<std::size_t>(id);
            if (index >= dense_.size())
                dense_.resize(std::max(index + 1, dense_.size() * 2));
            Slot& slot = dense_[index];
            if (!slot.known) {
                slot.name = read(id);
                slot.known = true;
            }
            return slot.name;
        }
        if (const auto it = sparse_.find(id); it != sparse_.end())
            return it->second;
        return sparse_.emplace(id, read(id)).first->second;
    }

private:
    std::optional<QString> read(std::int64_t id)
    {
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

// Whether every track has its title's sort key stored as this program
// stores it (rows written by another tool may lack it), an empty key for no
// title: then the order of the titles' index is the order of the titles.
// Keys of any other kind, and missing ones, are the start of the index, so
// this looks at no row when all is well.
bool titleKeysStored(sqlite3* handle)
{
    sqlite3_stmt* statement = nullptr;
    bool stored = false;
    if (sqlite3_prepare_v2(handle,
                           "SELECT EXISTS (SELECT 1 FROM tracks INDEXED BY idx_tracks_titleKey "
                           "WHERE titleKey IS NULL OR titleKey < x'')",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        stored = sqlite3_column_int(statement, 0) == 0;
    sqlite3_finalize(statement);
    return stored;
}

// A LIKE pattern (with ESCAPE '\') that matches the texts holding `text`
// as it is: a "%" or "_" typed into the search box is a character to find,
// not a wildcard.
QByteArray likePattern(const QString& text)
{
    QByteArray pattern = "%";
    for (const char c : text.toUtf8()) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// A text column whose texts repeat over the rows (years): each distinct
// text is converted once per fetch and shared by the records, up to a bound.
class SharedTexts {
public:
    std::optional<QString> read(const RowReader& row, int column)
    {
        if (!row.isText(column))
            return std::nullopt;
        const std::string_view text = row.bytes(column);
        if (const auto it = texts_.find(text); it != texts_.end())
            return it->second;
        QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (texts_.size() < maxRemembered)
            texts_.emplace(std::string(text), value);
        return value;
    }

private:
    static constexpr std::size_t maxRemembered = 4096;
    std::unordered_map<std::string, QString, TextHash, std::equal_to<>> texts_;
};

// The number of stored tracks, to size the list of a whole-library fetch;
// 0 when it can't be counted (the list then grows as it is read).
std::size_t trackCount(sqlite3* handle)
{
    sqlite3_stmt* statement = nullptr;
    std::size_t count = 0;
    if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM tracks", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(statement, 0)));
    sqlite3_finalize(statement);
    return count;
}

// What a sort compares of a row, besides the tie-break of every sort (disc,
// discs, track) and the track id that makes the order total.
enum class SortColumns {
    title, // the title's sort key
    names, // the places of up to three names in the collation's order
    integer, // an integer column
    textBytes, // a text column compared as stored (paths, dates, years)
    textCollated // a text column in the collation's order (comments)
};

constexpr std::int64_t nullValue = std::numeric_limits<std::int64_t>::min(); // NULL sorts first
constexpr std::int64_t otherValue =
    std::numeric_limits<std::int64_t>::max(); // so does SQLite with a text among numbers

std::int64_t orderValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return nullValue;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    default:
        return otherValue;
    }
}

// The place of each row of a name table in the collation's order, by id
// (rows whose keys are equal share it); no place for an id without a row,
// as a join would give no name.
class NameRanks {
public:
    bool load(sqlite3* handle, const NameTable& table, const MLCollator& collator)
    {
        const std::string sql = std::string("SELECT ") + table.idColumn + ", name, sortKey FROM " + table.table;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return false;
        }
        RawStatement statement(raw);
        std::vector<std::pair<std::string, std::int64_t>> keys;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            if (sqlite3_column_type(raw, 0) != SQLITE_INTEGER || sqlite3_column_type(raw, 1) == SQLITE_NULL)
                continue;
            std::string key;
            if (sqlite3_column_type(raw, 2) == SQLITE_BLOB) {
                key.assign(static_cast<const char*>(sqlite3_column_blob(raw, 2)),
                           static_cast<std::size_t>(sqlite3_column_bytes(raw, 2)));
            } else {
                // A row written without its key (by another tool): made here.
                collator.appendSortKey(RowReader(raw).text(1), key);
            }
            keys.emplace_back(std::move(key), sqlite3_column_int64(raw, 0));
        }
        if (rc != SQLITE_DONE)
            return false;
        std::sort(keys.begin(), keys.end());
        std::int64_t rank = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i == 0 || keys[i].first != keys[i - 1].first)
                ++rank;
            const std::int64_t id = keys[i].second;
            if (id >= 0 && id < maxDenseId) {
                const auto index = static_cast<std::size_t>(id);
                if (index >= dense_.size())
                    dense_.resize(index + 1, nullValue);
                dense_[index] = rank;
            } else {
                sparse_[id] = rank;
            }
        }
        return true;
    }

    // The place of the name of the id in a row's column; nullValue for none.
    std::int64_t rank(sqlite3_stmt* statement, int column) const
    {
        if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
            return nullValue;
        const std::int64_t id = sqlite3_column_int64(statement, column);
        if (id >= 0 && id < static_cast<std::int64_t>(dense_.size()))
            return dense_[static_cast<std::size_t>(id)];
        const auto it = sparse_.find(id);
        return it == sparse_.end() ? nullValue : it->second;
    }

private:
    static constexpr std::int64_t maxDenseId = 1 << 20;
    std::vector<std::int64_t> dense_;
    std::unordered_map<std::int64_t, std::int64_t> sparse_;
};

// One row of a fetch as its sort sees it.
struct SortEntry {
    std::int64_t trackId = 0;
    std::uint64_t keyStart = 0; // the key's first eight bytes, big-endian, zeros after its end
    std::size_t keyOffset = 0; // the text key, in the fetch's key store
    std::uint32_t keyLength = 0;
    bool hasKey = false;
    bool readable = false; // the row makes a track (else it is read, counted and left out)
    std::uint32_t index = 0; // of its record, where the records are built before they are sorted
    std::int64_t first = 0, second = 0, third = 0;
    std::int64_t disc = 0, discs = 0, track = 0;
};

// Ascending order: the key (NULL first), the three values, the tie-break.
struct SortEntryLess {
    const std::string* keys; // read at each comparison: the store may grow meanwhile
    bool operator()(const SortEntry& x, const SortEntry& y) const
    {
        if (x.hasKey != y.hasKey)
            return !x.hasKey;
        if (x.hasKey) {
            // Most keys differ in their first bytes: compared as one number
            // they spare the sort a visit to the scattered key store.
            if (x.keyStart != y.keyStart)
                return x.keyStart < y.keyStart;
            const char* data = keys->data();
            const std::string_view a(data + x.keyOffset, x.keyLength), b(data + y.keyOffset, y.keyLength);
            if (const int order = a.compare(b); order != 0)
                return order < 0;
        }
        return std::tie(x.first, x.second, x.third, x.disc, x.discs, x.track, x.trackId) <
               std::tie(y.first, y.second, y.third, y.disc, y.discs, y.track, y.trackId);
    }
};

SortColumns sortColumnsOf(MLSortType sortType)
{
    switch (sortType) {
    case MLSortType::title:
        return SortColumns::title;
    case MLSortType::artist:
    case MLSortType::album:
    case MLSortType::genre:
    case MLSortType::mediaType:
        return SortColumns::names;
    case MLSortType::filePath:
    case MLSortType::year:
    case MLSortType::addedAt:
    case MLSortType::updatedAt:
    case MLSortType::lastPlayed:
        return SortColumns::textBytes;
    case MLSortType::comment:
        return SortColumns::textCollated;
    default:
        return SortColumns::integer;
    }
}

// The columns 7 to 9 of a sort's first pass.
std::string sortSelect(MLSortType sortType)
{
    switch (sortType) {
    case MLSortType::title:
        return "t.title, t.titleKey, NULL";
    case MLSortType::artist:
        return "t.artistId, t.albumId, NULL";
    case MLSortType::album:
        return "t.albumId, NULL, NULL";
    case MLSortType::genre:
        return "t.genreId, t.artistId, t.albumId";
    case MLSortType::mediaType:
        return "t.mediaTypeId, t.artistId, t.albumId";
    default:
        return std::string("t.") + rawValue(sortType) + ", NULL, NULL";
    }
}

// The name tables whose places the columns 7 to 9 of a names sort give.
std::array<int, 3> rankedTables(MLSortType sortType)
{
    switch (sortType) {
    case MLSortType::artist:
        return {artistTable, albumTable, -1};
    case MLSortType::album:
        return {albumTable, -1, -1};
    case MLSortType::genre:
        return {genreTable, artistTable, albumTable};
    case MLSortType::mediaType:
        return {mediaTypeTable, artistTable, albumTable};
    default:
        return {-1, -1, -1};
    }
}

} // namespace

MLTracksRepository::MLTracksRepository(std::shared_ptr<MLConnection> connection,
                                       std::shared_ptr<MLCommonRepository> common)
    : connection_(std::move(connection))
    , common_(std::move(common))
    , inserter_(std::make_shared<MLTrackInserter>(connection_, common_))
{
}

std::vector<MLTrackItem> MLTracksRepository::fetchTracks(const std::optional<QString>& query,
                                                         const std::vector<std::int64_t>& ids, MLSortType sortType,
                                                         bool ascending) const
{
    std::size_t rowsRead = 0;
    return fetch(query, ids, sortType, ascending, std::nullopt, rowsRead);
}

MLTracksRepository::Page MLTracksRepository::fetchFirstTracks(const std::optional<QString>& query, MLSortType sortType,
                                                              bool ascending, std::size_t count) const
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

MLTrackList MLTracksRepository::fetchTrackList(const std::optional<QString>& query,
                                               const std::vector<std::int64_t>& ids, MLSortType sortType,
                                               bool ascending) const
{
    std::size_t rowsRead = 0;
    std::vector<std::int64_t> order;
    fetch(query, ids, sortType, ascending, std::nullopt, rowsRead, &order);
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
    const std::string json = scan ? std::string() : idListJson(ids);
    std::unordered_set<std::int64_t> wanted;
    if (scan)
        wanted.insert(ids.begin(), ids.end());
    auto held = connection_->lock();
    sqlite3* handle = connection_->database().getHandle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        logger_.error("Failed to read track paths: %@", {sqlite3_errmsg(handle)});
        return found;
    }
    RawStatement statement(raw);
    if (!scan)
        sqlite3_bind_text(raw, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
    found.reserve(ids.size());
    const RowReader row(raw);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (!scan || wanted.count(row.integer(0)))
            found.emplace_back(row.integer(0), row.text(1));
    }
    if (rc != SQLITE_DONE) {
        logger_.error("Failed to read track paths: %@", {sqlite3_errmsg(handle)});
        found.clear();
    }
    return found;
}

std::vector<MLTrackItem> MLTracksRepository::readTracks(const std::vector<std::int64_t>& ids) const
{
    if (ids.empty())
        return {};
    std::size_t rowsRead = 0;
    return fetch(std::nullopt, ids, MLSortType::duration, true, std::nullopt, rowsRead);
}

// A fetch reads of each row what its sort compares (the stored sort key,
// or the ids of names whose places in the collation's order are read once
// per fetch) into a small entry and sorts those entries here: SQLite
// sorting whole rows, and joining the name tables to every row, cost
// several times more. The whole library is read in one pass in the order of
// the table, each record built as its row comes, then moved to its place;
// a first page reads the entries alone, then looks up its few rows.
std::vector<MLTrackItem> MLTracksRepository::fetch(const std::optional<QString>& query,
                                                   const std::vector<std::int64_t>& ids, MLSortType sortType,
                                                   bool ascending, std::optional<std::size_t> limit,
                                                   std::size_t& rowsRead, std::vector<std::int64_t>* order) const
{
    rowsRead = 0;
    std::string filterSql;
    enum class Filter { none, ids, query } filter = Filter::none;
    if (!ids.empty()) {
        filterSql = " WHERE t.trackId IN (SELECT value FROM json_each(?1))";
        filter = Filter::ids;
    } else if (query && !query->isEmpty()) {
        // The search texts are folded as the collation matches letters; the
        // artist names are matched in their own table, once, instead of
        // joining each track to its artist. A row without its search text
        // (written by another tool) is matched by its text as stored.
        filterSql = " WHERE ifnull(t.titleSearch, t.title) LIKE ?1 ESCAPE '\\' OR t.artistId IN "
                    "(SELECT artistId FROM artists WHERE ifnull(searchName, name) LIKE ?1 ESCAPE '\\')";
        filter = Filter::query;
    }

    auto held = connection_->lock();
    sqlite3* handle = connection_->database().getHandle();
    const MLCollator& collator = connection_->collator();
    auto prepare = [handle](const std::string& text) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(handle, text.c_str(), static_cast<int>(text.size()), &prepared, nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            return RawStatement();
        }
        return RawStatement(prepared);
    };
    std::string json;
    QByteArray pattern;
    if (filter == Filter::ids)
        json = idListJson(ids);
    else if (filter == Filter::query)
        pattern = likePattern(collator.searchText(*query));
    auto bindFilter = [&](sqlite3_stmt* statement) {
        if (filter == Filter::ids)
            sqlite3_bind_text(statement, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
        else if (filter == Filter::query)
            sqlite3_bind_text(statement, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_STATIC);
    };
    auto failed = [&] {
        rowsRead = 0;
        logger_.error("Failed to fetch tracks: %@", {sqlite3_errmsg(handle)});
        return std::vector<MLTrackItem>();
    };

    // The places of the names: the media type always (a track without one
    // is left out), the others as the sort needs them.
    const SortColumns columns = sortColumnsOf(sortType);
    const auto ranked = rankedTables(sortType);
    NameRanks ranks[nameTableCount];
    for (int index = 0; index < nameTableCount; ++index) {
        const bool needed = index == mediaTypeTable || std::find(ranked.begin(), ranked.end(), index) != ranked.end();
        if (needed && !ranks[index].load(handle, nameTables[index], collator))
            return {};
    }
    std::vector<NameLookup> names;
    for (int index = 0; index < nameTableCount; ++index) {
        const NameTable& table = nameTables[index];
        RawStatement lookup = prepare(std::string("SELECT name FROM ") + table.table + " WHERE " + table.idColumn +
                                      " = ?");
        if (!lookup)
            return {};
        names.emplace_back(std::move(lookup));
    }

    // The columns an entry is read from, in a statement of either pass.
    struct EntryColumns {
        int trackId, filePath, duration, mediaTypeId, disc, discs, track, sort;
    };
    std::string keys;
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> collatedKeys;
    auto readEntry = [&](sqlite3_stmt* statement, const EntryColumns& c) {
        const RowReader row(statement);
        SortEntry entry;
        entry.trackId = row.integer(c.trackId);
        entry.readable = row.isInteger(c.trackId) && row.isText(c.filePath) && row.isInteger(c.duration) &&
                         ranks[mediaTypeTable].rank(statement, c.mediaTypeId) != nullValue;
        entry.disc = orderValue(statement, c.disc);
        entry.discs = orderValue(statement, c.discs);
        entry.track = orderValue(statement, c.track);
        auto setKey = [&](std::string_view key) {
            entry.hasKey = true;
            entry.keyStart = 0;
            for (std::size_t i = 0; i < 8; ++i)
                entry.keyStart = (entry.keyStart << 8) |
                                 (i < key.size() ? static_cast<std::uint64_t>(static_cast<unsigned char>(key[i])) : 0);
            entry.keyOffset = keys.size();
            entry.keyLength = static_cast<std::uint32_t>(key.size());
            keys.append(key);
        };
        const int first = c.sort;
        switch (columns) {
        case SortColumns::title:
            if (row.isText(first)) {
                if (sqlite3_column_type(statement, first + 1) == SQLITE_BLOB) {
                    setKey({static_cast<const char*>(sqlite3_column_blob(statement, first + 1)),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, first + 1))});
                } else {
                    std::string key; // a row written without its key
                    collator.appendSortKey(row.text(first), key);
                    setKey(key);
                }
            }
            break;
        case SortColumns::names:
            entry.first = ranks[ranked[0]].rank(statement, first);
            if (ranked[1] >= 0)
                entry.second = ranks[ranked[1]].rank(statement, first + 1);
            if (ranked[2] >= 0)
                entry.third = ranks[ranked[2]].rank(statement, first + 2);
            break;
        case SortColumns::integer:
            entry.first = orderValue(statement, first);
            break;
        case SortColumns::textBytes:
            if (row.isText(first))
                setKey(row.bytes(first));
            else
                entry.first = orderValue(statement, first);
            break;
        case SortColumns::textCollated:
            if (row.isText(first)) {
                const std::string_view text = row.bytes(first);
                auto it = collatedKeys.find(text);
                if (it == collatedKeys.end()) {
                    std::string key;
                    collator.appendSortKey(row.text(first), key);
                    it = collatedKeys.emplace(std::string(text), std::move(key)).first;
                }
                setKey(it->second);
            } else {
                entry.first = orderValue(statement, first);
            }
            break;
        }
        return entry;
    };
    const SortEntryLess less{&keys};
    auto before = [&](const SortEntry& x, const SortEntry& y) { return ascending ? less(x, y) : less(y, x); };

    // Builds a record from a row of the full select (names aside: their ids
    // go to `nameIds`); false for a row that makes no track.
    DateColumnReader dates; // one for all three columns: they share their texts
    SharedTexts years;
    using NameIds = std::array<std::int64_t, nameTableCount>;
    auto build = [&](const RowReader& row, MLTrackItem& item, NameIds& nameIds) {
        sqlite3_stmt* statement = row.statement();
        const std::int64_t mediaTypeId = orderValue(statement, 20);
        if (!row.isInteger(0) || !row.isText(2) || !row.isInteger(3) || !names[mediaTypeTable].name(mediaTypeId))
            return false;
        item.trackId = row.integer(0);
        item.filePath = row.text(2);
        item.duration = row.integer(3);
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
        item.year = years.read(row, 13);
        nameIds = {orderValue(statement, 14), orderValue(statement, 16), orderValue(statement, 18), mediaTypeId};
        const char* dateNames[] = {"addedAt", "updatedAt"};
        QDateTime* targets[] = {&item.addedAt, &item.updatedAt};
        for (int i = 0; i < 2; ++i) {
            if (const auto date = dates.read(row, 22 + i)) {
                *targets[i] = *date;
            } else {
                *targets[i] = QDateTime::fromSecsSinceEpoch(0);
                logger_.error(
                    "Can't read %@ of track %@: %@. It reads as 1970-01-01",
                    {dateNames[i], item.trackId, row.isText(22 + i) ? row.text(22 + i) : QString("not a text")});
            }
        }
        item.lastPlayed = dates.read(row, 24);
        return true;
    };
    // Sharing a name counts its users up atomically: done in a sweep of
    // its own over records in order, it costs a fraction of what it costs
    // amid the scattered reads and writes of building them.
    auto giveNames = [&](MLTrackItem& item, const NameIds& ids) {
        item.artist = names[artistTable].name(ids[artistTable]);
        item.album = names[albumTable].name(ids[albumTable]);
        item.genre = names[genreTable].name(ids[genreTable]);
        item.mediaType = *names[mediaTypeTable].name(ids[mediaTypeTable]);
    };
    auto namesOk = [&] {
        return std::all_of(names.begin(), names.end(), [](const NameLookup& lookup) { return lookup.ok(); });
    };

    std::vector<SortEntry> entries;
    if (!limit && filter == Filter::ids)
        entries.reserve(ids.size());
    else if (!limit && filter == Filter::none)
        entries.reserve(trackCount(handle));
    int rc = SQLITE_ROW;
    std::vector<MLTrackItem> result;

    // The first rows by title come from a walk of the titles' index: the
    // rows in their order from the start, each looked up as it comes, the
    // filter tested on the way. A search that finds few rows would walk far:
    // past a bound the walk gives up for the pass over every row below. (A
    // walk of the whole library, a lookup per row, measured no faster than
    // that pass and its sort.)
    if (limit && columns == SortColumns::title && filter != Filter::ids && titleKeysStored(handle)) {
        const char* direction = ascending ? " ASC" : " DESC";
        std::string sql = std::string(selectTracks) + ", " +
                          (filter == Filter::query ? filterSql.substr(std::string_view(" WHERE ").size()) : "1") +
                          " FROM tracks t INDEXED BY idx_tracks_titleKey ORDER BY ";
        for (const char* column : {"t.titleKey", "t.disc", "t.discs", "t.track", "t.trackId"})
            sql += std::string(column == std::string_view("t.titleKey") ? "" : ", ") + column + direction;
        if (RawStatement walk = prepare(sql)) {
            bindFilter(walk.get());
            const RowReader row(walk.get());
            const std::size_t count = *limit;
            const std::size_t bound = std::max<std::size_t>(count * 64, 16384);
            std::size_t walked = 0;
            NameIds nameIds;
            while (rowsRead < count && walked < bound && (rc = sqlite3_step(walk.get())) == SQLITE_ROW) {
                ++walked;
                if (sqlite3_column_int(walk.get(), 25) == 0)
                    continue; // not found by the search
                ++rowsRead;
                MLTrackItem& item = result.emplace_back();
                if (build(row, item, nameIds))
                    giveNames(item, nameIds);
                else
                    result.pop_back();
            }
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                return failed();
            if (rowsRead == count || rc == SQLITE_DONE) {
                if (!namesOk())
                    return failed();
                return result;
            }
            rowsRead = 0; // past the bound: the pass over every row tells
            result.clear();
        }
    }

    // The order alone: the entries of every row from the narrow select,
    // sorted; no record is built.
    const std::string entrySelect = "SELECT t.trackId, t.filePath, t.duration, t.mediaTypeId, t.disc, t.discs, "
                                    "t.track, " +
                                    sortSelect(sortType) + " FROM tracks t" + filterSql;
    if (order) {
        order->clear();
        RawStatement first = prepare(entrySelect);
        if (!first)
            return failed();
        bindFilter(first.get());
        const EntryColumns c{0, 1, 2, 3, 4, 5, 6, 7};
        while ((rc = sqlite3_step(first.get())) == SQLITE_ROW) {
            const std::size_t keysBefore = keys.size();
            SortEntry entry = readEntry(first.get(), c);
            if (entry.readable)
                entries.push_back(entry);
            else
                keys.resize(keysBefore);
        }
        if (rc != SQLITE_DONE) {
            failed();
            return {};
        }
        std::sort(entries.begin(), entries.end(), before);
        rowsRead = entries.size();
        order->reserve(entries.size());
        for (const SortEntry& entry : entries)
            order->push_back(entry.trackId);
        return {};
    }

    if (limit) {
        RawStatement first = prepare(entrySelect);
        if (!first)
            return {}; // a statement that can't be prepared gives no tracks
        bindFilter(first.get());
        // The first rows are kept in a heap whose top is the last of them: a
        // row that doesn't come before it is dropped at once, its key with it.
        const EntryColumns c{0, 1, 2, 3, 4, 5, 6, 7};
        const std::size_t count = *limit;
        entries.reserve(count);
        while ((rc = sqlite3_step(first.get())) == SQLITE_ROW) {
            const std::size_t keysBefore = keys.size();
            SortEntry entry = readEntry(first.get(), c);
            if (entries.size() < count) {
                entries.push_back(entry);
                std::push_heap(entries.begin(), entries.end(), before);
            } else if (before(entry, entries.front())) {
                std::pop_heap(entries.begin(), entries.end(), before);
                entries.back() = entry;
                std::push_heap(entries.begin(), entries.end(), before);
            } else {
                keys.resize(keysBefore);
            }
        }
        if (rc != SQLITE_DONE)
            return failed();
        std::sort_heap(entries.begin(), entries.end(), before);
        rowsRead = entries.size();
        RawStatement second = prepare(std::string(selectTracks) + " FROM tracks t WHERE t.trackId = ?");
        if (!second)
            return {};
        const RowReader row(second.get());
        result.reserve(entries.size());
        NameIds nameIds;
        for (const SortEntry& entry : entries) {
            if (!entry.readable)
                continue;
            sqlite3_reset(second.get());
            sqlite3_bind_int64(second.get(), 1, entry.trackId);
            rc = sqlite3_step(second.get());
            if (rc == SQLITE_ROW) {
                MLTrackItem& item = result.emplace_back();
                if (build(row, item, nameIds))
                    giveNames(item, nameIds);
                else
                    result.pop_back();
            } else if (rc != SQLITE_DONE) {
                return failed();
            }
        }
        if (!namesOk())
            return failed();
        return result;
    }

    RawStatement whole = prepare(std::string(selectTracks) + ", " + sortSelect(sortType) + " FROM tracks t" +
                                 filterSql);
    if (!whole)
        return {}; // a statement that can't be prepared gives no tracks
    bindFilter(whole.get());
    const EntryColumns c{0, 2, 3, 20, 7, 8, 5, 25};
    std::vector<MLTrackItem> built;
    std::vector<NameIds> nameIds;
    built.reserve(entries.capacity());
    nameIds.reserve(entries.capacity());
    const RowReader row(whole.get());
    while ((rc = sqlite3_step(whole.get())) == SQLITE_ROW) {
        SortEntry entry = readEntry(whole.get(), c);
        if (entry.readable) {
            MLTrackItem& item = built.emplace_back();
            NameIds& itemNames = nameIds.emplace_back();
            entry.readable = build(row, item, itemNames);
            if (entry.readable) {
                entry.index = static_cast<std::uint32_t>(built.size() - 1);
            } else {
                built.pop_back();
                nameIds.pop_back();
            }
        }
        if (entry.readable)
            entries.push_back(entry);
    }
    if (rc != SQLITE_DONE || !namesOk())
        return failed();
    std::sort(entries.begin(), entries.end(), before);
    rowsRead = entries.size();
    for (std::size_t index = 0; index < built.size(); ++index)
        giveNames(built[index], nameIds[index]);
    if (!namesOk())
        return failed();
    // The records go to their places within their own list, one cycle of
    // the order after the other: each is moved once, and no second list of
    // them is made.
    constexpr std::uint32_t placed = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> source(entries.size());
    for (std::size_t place = 0; place < entries.size(); ++place)
        source[place] = entries[place].index;
    std::vector<SortEntry>().swap(entries);
    for (std::size_t start = 0; start < source.size(); ++start) {
        if (source[start] == placed || source[start] == start)
            continue;
        MLTrackItem held = std::move(built[start]);
        std::size_t place = start;
        for (;;) {
            const std::uint32_t from = source[place];
            source[place] = placed;
            if (from == start) {
                built[place] = std::move(held);
                break;
            }
            built[place] = std::move(built[from]);
            place = from;
        }
    }
    return built;
}

void MLTracksRepository::refreshSortKeys()
{
    auto held = connection_->lock();
    SQLite::Database& db = connection_->database();
    const MLCollator& collator = connection_->collator();
    SQLite::Statement select(db, "SELECT trackId, title FROM tracks WHERE title IS NOT NULL");
    SQLite::Statement update(db, "UPDATE tracks SET titleKey = ?, titleSearch = ? WHERE trackId = ?");
    std::string key;
    while (select.executeStep()) {
        const QString title = QString::fromStdString(select.getColumn(1).getString());
        key.clear();
        collator.appendSortKey(title, key);
        update.reset();
        update.bind(1, key.data(), static_cast<int>(key.size()));
        update.bind(2, collator.searchText(title).toStdString());
        update.bind(3, select.getColumn(0).getInt64());
        update.exec();
    }
}

void MLTracksRepository::saveTracks(const std::vector<MLTrackItem>& items, bool update)
{
    if (items.empty())
        return;
    if (!update) {
        insertTracks(items);
        return;
    }
    std::unordered_map<QString, std::int64_t> artists, genres, albums;
    std::string key;
    try {
        connection_->transaction([&] {
            SQLite::Statement statement(connection_->database(), updateTrack);
            for (const MLTrackItem& item : items) {
                try {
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
                    if (item.title) {
                        key.clear();
                        connection_->collator().appendSortKey(*item.title, key);
                        statement.bind(11, key.data(), static_cast<int>(key.size()));
                        statement.bind(12, connection_->collator().searchText(*item.title).toStdString());
                    } else {
                        statement.bind(11, "", 0); // empty: before every title
                        statement.bind(12);
                    }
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
        SQLite::Statement statement(connection_->database(),
                                    "DELETE FROM tracks WHERE trackId IN (SELECT value FROM json_each(?))");
        statement.bind(1, idListJson(ids));
        statement.exec();
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to delete items: %@", {e.what()});
    }
}

} // namespace kavio
