// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTrackFetch.h"

#include "foundation/TextCollator.h"
#include "medialibrary/MLIdList.h"
#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

namespace kavio {

namespace {

constexpr std::int64_t nullValue = MLRowReader::nullValue;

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

// The columns of a fetched row (a statement adds "FROM tracks t"). The names are looked up by id, once per
// distinct id, not joined to every row; the name columns read as NULL.
constexpr const char* selectTracks = "SELECT\n"
                                     "t.trackId, t.title, t.filePath, t.duration, t.comment, t.track, t.tracks, "
                                     "t.disc, t.discs, t.bitrate, t.frequency, t.playCount, t.rating, t.year, "
                                     "t.artistId, NULL, t.albumId, NULL, t.genreId, NULL, t.mediaTypeId, NULL, "
                                     "t.addedAt, t.updatedAt, t.lastPlayed";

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

// What a search matches of a row: the texts of the fields the songs list
// shows, as it shows them, and always the file's name; ?1 is the LIKE
// pattern of the folded search. The stored search texts are folded as the
// collation matches letters; a row or name without one (written by another
// tool) is matched by its text as stored. The names are matched in their
// own tables, once each, instead of joining each track to its names.
std::string searchCondition(const MLSearchFields& fields, const QString& folded)
{
    // A number, a length or a date holds only some characters: a search
    // with any other can't match them, and their texts aren't made.
    auto onlyOf = [&folded](const char* allowed) {
        return std::all_of(folded.begin(), folded.end(),
                           [&](QChar c) { return c.unicode() < 128 && std::strchr(allowed, c.toLatin1()); });
    };
    const bool number = onlyOf("0123456789");
    const bool time = onlyOf("0123456789:");
    const bool date = onlyOf("0123456789-: ");
    const std::string like = " LIKE ?1 ESCAPE '\\'";
    std::vector<std::string> terms;
    if (fields.has(MLSortType::title))
        terms.push_back("ifnull(t.titleSearch, t.title)" + like);
    for (const MLSortType field : {MLSortType::artist, MLSortType::album, MLSortType::genre, MLSortType::mediaType}) {
        if (!fields.has(field))
            continue;
        const NameTable& table = nameTables[field == MLSortType::artist  ? 0
                                            : field == MLSortType::album ? 1
                                            : field == MLSortType::genre ? 2
                                                                         : 3];
        terms.push_back(std::string("t.") + table.idColumn + " IN (SELECT " + table.idColumn + " FROM " + table.table +
                        " WHERE ifnull(searchName, name)" + like + ")");
    }
    // Numbers as their decimal text, the length as its time text (see
    // TimeUtil::format), years and dates as stored.
    if (fields.has(MLSortType::year))
        terms.push_back("t.year" + like);
    for (const MLSortType field : {MLSortType::track, MLSortType::tracks, MLSortType::disc, MLSortType::discs,
                                   MLSortType::bitrate, MLSortType::frequency}) {
        if (number && fields.has(field))
            terms.push_back(std::string("t.") + rawValue(field) + like);
    }
    for (const MLSortType field : {MLSortType::addedAt, MLSortType::updatedAt}) {
        if (date && fields.has(field))
            terms.push_back(std::string("t.") + rawValue(field) + like);
    }
    if (time && fields.has(MLSortType::duration))
        terms.push_back("(CASE WHEN t.duration > -3600 AND t.duration < 3600 "
                        "THEN printf('%02d:%02d', t.duration % 3600 / 60, t.duration % 60) "
                        "ELSE printf('%02d:%02d:%02d', t.duration / 3600, t.duration % 3600 / 60, "
                        "t.duration % 60) END)" +
                        like);
    if (fields.has(MLSortType::filePath))
        terms.push_back("ifnull(t.pathSearch, t.filePath)" + like);
    else
        terms.push_back("ml_file_name(ifnull(t.pathSearch, t.filePath))" + like);
    std::string condition;
    for (const std::string& term : terms)
        condition += (condition.empty() ? "(" : " OR ") + term;
    return condition + ")";
}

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

MLTrackFetch::SortColumns sortColumnsOf(MLSortType sortType)
{
    using SortColumns = MLTrackFetch::SortColumns;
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

} // namespace

// The place of each row of a name table in the collation's order, by id
// (rows whose keys are equal share it); no place for an id without a row,
// as a join would give no name.
class MLTrackFetch::NameRanks {
public:
    bool load(sqlite3* handle, const NameTable& table, const TextCollator& collator)
    {
        const std::string sql = std::string("SELECT ") + table.idColumn + ", name, sortKey FROM " + table.table;
        MLStatement statement = MLRowReader::prepare(handle, sql);
        if (!statement)
            return false;
        sqlite3_stmt* raw = statement.get();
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
                collator.appendSortKey(MLRowReader(raw).text(1), key);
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
struct MLTrackFetch::SortEntry {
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

// The columns an entry is read from, in a statement of either pass.
struct MLTrackFetch::EntryColumns {
    int trackId, filePath, duration, mediaTypeId, disc, discs, track, sort;
};

MLTrackFetch::MLTrackFetch(sqlite3* handle, const TextCollator& collator, const Logger& logger, Request request)
    : handle_(handle)
    , collator_(collator)
    , logger_(logger)
    , request_(std::move(request))
    , columns_(sortColumnsOf(request_.sortType))
{
    if (!request_.ids.empty()) {
        filterSql_ = " WHERE t.trackId IN (SELECT value FROM json_each(?1))";
        filter_ = Filter::ids;
        json_ = idListJson(request_.ids);
    } else if (request_.query && !request_.query->isEmpty()) {
        const QString folded = collator_.searchText(*request_.query);
        filterSql_ = " WHERE " + searchCondition(request_.fields, folded);
        filter_ = Filter::query;
        pattern_ = likePattern(folded);
    }
    // The name tables whose places the columns 7 to 9 of a names sort give.
    switch (request_.sortType) {
    case MLSortType::artist:
        ranked_ = {artistTable, albumTable, -1};
        break;
    case MLSortType::album:
        ranked_ = {albumTable, -1, -1};
        break;
    case MLSortType::genre:
        ranked_ = {genreTable, artistTable, albumTable};
        break;
    case MLSortType::mediaType:
        ranked_ = {mediaTypeTable, artistTable, albumTable};
        break;
    default:
        ranked_ = {-1, -1, -1};
        break;
    }
}

MLTrackFetch::~MLTrackFetch() = default;

bool MLTrackFetch::load()
{
    // The places of the names: the media type always (a track without one
    // is left out), the others as the sort needs them.
    ranks_.resize(nameTableCount);
    for (int index = 0; index < nameTableCount; ++index) {
        const bool needed = index == mediaTypeTable ||
                            std::find(ranked_.begin(), ranked_.end(), index) != ranked_.end();
        if (needed && !ranks_[index].load(handle_, nameTables[index], collator_))
            return false;
    }
    for (int index = 0; index < nameTableCount; ++index) {
        const NameTable& table = nameTables[index];
        MLStatement lookup = MLRowReader::prepare(handle_, std::string("SELECT name FROM ") + table.table + " WHERE " +
                                                               table.idColumn + " = ?");
        if (!lookup)
            return false;
        names_.emplace_back(std::move(lookup));
    }
    return true;
}

std::vector<MLTrackItem> MLTrackFetch::failed(std::size_t& rowsRead) const
{
    rowsRead = 0;
    logger_.error("Failed to fetch tracks: %@", {sqlite3_errmsg(handle_)});
    return {};
}

void MLTrackFetch::bindFilter(sqlite3_stmt* statement) const
{
    if (filter_ == Filter::ids)
        sqlite3_bind_text(statement, 1, json_.data(), static_cast<int>(json_.size()), SQLITE_STATIC);
    else if (filter_ == Filter::query)
        sqlite3_bind_text(statement, 1, pattern_.constData(), static_cast<int>(pattern_.size()), SQLITE_STATIC);
}

std::string MLTrackFetch::entrySelect() const
{
    return "SELECT t.trackId, t.filePath, t.duration, t.mediaTypeId, t.disc, t.discs, t.track, " +
           sortSelect(request_.sortType) + " FROM tracks t" + filterSql_;
}

void MLTrackFetch::setKey(SortEntry& entry, std::string_view key)
{
    entry.hasKey = true;
    entry.keyStart = 0;
    for (std::size_t i = 0; i < 8; ++i)
        entry.keyStart = (entry.keyStart << 8) |
                         (i < key.size() ? static_cast<std::uint64_t>(static_cast<unsigned char>(key[i])) : 0);
    entry.keyOffset = keys_.size();
    entry.keyLength = static_cast<std::uint32_t>(key.size());
    keys_.append(key);
}

MLTrackFetch::SortEntry MLTrackFetch::readEntry(sqlite3_stmt* statement, const EntryColumns& c)
{
    const MLRowReader row(statement);
    SortEntry entry;
    entry.trackId = row.integer(c.trackId);
    entry.readable = row.isInteger(c.trackId) && row.isText(c.filePath) && row.isInteger(c.duration) &&
                     ranks_[mediaTypeTable].rank(statement, c.mediaTypeId) != nullValue;
    entry.disc = row.orderValue(c.disc);
    entry.discs = row.orderValue(c.discs);
    entry.track = row.orderValue(c.track);
    const int first = c.sort;
    switch (columns_) {
    case SortColumns::title:
        if (sqlite3_column_type(statement, first + 1) == SQLITE_BLOB) {
            setKey(entry, {static_cast<const char*>(sqlite3_column_blob(statement, first + 1)),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, first + 1))});
        } else if (row.isText(first) || row.isText(c.filePath)) {
            std::string key; // a row written without its key
            collator_.appendSortKey(MLTrackItem::shownTitle(row.optionalText(first), row.text(c.filePath)), key);
            setKey(entry, key);
        }
        break;
    case SortColumns::names:
        entry.first = ranks_[ranked_[0]].rank(statement, first);
        if (ranked_[1] >= 0)
            entry.second = ranks_[ranked_[1]].rank(statement, first + 1);
        if (ranked_[2] >= 0)
            entry.third = ranks_[ranked_[2]].rank(statement, first + 2);
        break;
    case SortColumns::integer:
        entry.first = row.orderValue(first);
        break;
    case SortColumns::textBytes:
        if (row.isText(first))
            setKey(entry, row.bytes(first));
        else
            entry.first = row.orderValue(first);
        break;
    case SortColumns::textCollated:
        if (row.isText(first)) {
            const std::string_view text = row.bytes(first);
            auto it = collatedKeys_.find(text);
            if (it == collatedKeys_.end()) {
                std::string key;
                collator_.appendSortKey(row.text(first), key);
                it = collatedKeys_.emplace(std::string(text), std::move(key)).first;
            }
            setKey(entry, it->second);
        } else {
            entry.first = row.orderValue(first);
        }
        break;
    }
    return entry;
}

// Ascending: the key (NULL first), the three values, the tie-break; the
// key store is read at each comparison, as it may grow meanwhile.
bool MLTrackFetch::before(const SortEntry& a, const SortEntry& b) const
{
    const SortEntry& x = request_.ascending ? a : b;
    const SortEntry& y = request_.ascending ? b : a;
    if (x.hasKey != y.hasKey)
        return !x.hasKey;
    if (x.hasKey) {
        // Most keys differ in their first bytes: compared as one number
        // they spare the sort a visit to the scattered key store.
        if (x.keyStart != y.keyStart)
            return x.keyStart < y.keyStart;
        const char* data = keys_.data();
        const std::string_view p(data + x.keyOffset, x.keyLength), q(data + y.keyOffset, y.keyLength);
        if (const int order = p.compare(q); order != 0)
            return order < 0;
    }
    return std::tie(x.first, x.second, x.third, x.disc, x.discs, x.track, x.trackId) <
           std::tie(y.first, y.second, y.third, y.disc, y.discs, y.track, y.trackId);
}

bool MLTrackFetch::build(const MLRowReader& row, MLTrackItem& item, NameIds& nameIds)
{
    const std::int64_t mediaTypeId = row.orderValue(20);
    if (!row.isInteger(0) || !row.isText(2) || !row.isInteger(3) || !names_[mediaTypeTable].name(mediaTypeId))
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
    item.year = years_.read(row, 13);
    nameIds = {row.orderValue(14), row.orderValue(16), row.orderValue(18), mediaTypeId};
    const char* dateNames[] = {"addedAt", "updatedAt"};
    QDateTime* targets[] = {&item.addedAt, &item.updatedAt};
    for (int i = 0; i < 2; ++i) {
        if (const auto date = dates_.read(row, 22 + i)) {
            *targets[i] = *date;
        } else {
            *targets[i] = QDateTime::fromSecsSinceEpoch(0);
            logger_.error("Can't read %@ of track %@: %@. It reads as 1970-01-01",
                          {dateNames[i], item.trackId, row.isText(22 + i) ? row.text(22 + i) : QString("not a text")});
        }
    }
    item.lastPlayed = dates_.read(row, 24);
    return true;
}

// Sharing a name counts its users up atomically: done in a sweep of its own
// over records in order, it costs a fraction of what it costs amid the
// scattered reads and writes of building them.
void MLTrackFetch::giveNames(MLTrackItem& item, const NameIds& ids)
{
    item.artist = names_[artistTable].name(ids[artistTable]);
    item.album = names_[albumTable].name(ids[albumTable]);
    item.genre = names_[genreTable].name(ids[genreTable]);
    item.mediaType = *names_[mediaTypeTable].name(ids[mediaTypeTable]);
}

bool MLTrackFetch::namesOk() const
{
    return std::all_of(names_.begin(), names_.end(), [](const MLRowReader::NameLookup& lookup) { return lookup.ok(); });
}

std::optional<std::vector<MLTrackItem>> MLTrackFetch::walkTitleIndex(std::size_t limit, std::size_t& rowsRead)
{
    // The rows in the index's order from the start, each looked up as it
    // comes. Past a bound the walk gives up for the pass over every row. (A
    // walk of the whole library, a lookup per row, measured no faster than
    // that pass and its sort.)
    rowsRead = 0;
    if (columns_ != SortColumns::title || filter_ == Filter::ids || !titleKeysStored(handle_))
        return std::nullopt;
    const char* direction = request_.ascending ? " ASC" : " DESC";
    std::string sql = std::string(selectTracks) + ", " +
                      (filter_ == Filter::query ? filterSql_.substr(std::string_view(" WHERE ").size()) : "1") +
                      " FROM tracks t INDEXED BY idx_tracks_titleKey ORDER BY ";
    for (const char* column : {"t.titleKey", "t.disc", "t.discs", "t.track", "t.trackId"})
        sql += std::string(column == std::string_view("t.titleKey") ? "" : ", ") + column + direction;
    MLStatement walk = MLRowReader::prepare(handle_, sql);
    if (!walk)
        return std::nullopt;
    bindFilter(walk.get());
    const MLRowReader row(walk.get());
    const std::size_t bound = std::max<std::size_t>(limit * 64, 16384);
    std::size_t walked = 0;
    NameIds nameIds;
    std::vector<MLTrackItem> result;
    int rc = SQLITE_ROW;
    while (rowsRead < limit && walked < bound && (rc = sqlite3_step(walk.get())) == SQLITE_ROW) {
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
        return failed(rowsRead);
    if (rowsRead == limit || rc == SQLITE_DONE) {
        if (!namesOk())
            return failed(rowsRead);
        return result;
    }
    rowsRead = 0; // past the bound: the pass over every row tells
    return std::nullopt;
}

bool MLTrackFetch::readOrder(std::vector<std::int64_t>& order, std::size_t& rowsRead)
{
    rowsRead = 0;
    order.clear();
    MLStatement first = MLRowReader::prepare(handle_, entrySelect());
    if (!first) {
        failed(rowsRead);
        return false;
    }
    bindFilter(first.get());
    std::vector<SortEntry> entries;
    if (filter_ == Filter::ids)
        entries.reserve(request_.ids.size());
    else if (filter_ == Filter::none)
        entries.reserve(trackCount(handle_));
    const EntryColumns c{0, 1, 2, 3, 4, 5, 6, 7};
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(first.get())) == SQLITE_ROW) {
        const std::size_t keysBefore = keys_.size();
        SortEntry entry = readEntry(first.get(), c);
        if (entry.readable)
            entries.push_back(entry);
        else
            keys_.resize(keysBefore);
    }
    if (rc != SQLITE_DONE) {
        failed(rowsRead);
        return false;
    }
    std::sort(entries.begin(), entries.end(), [this](const SortEntry& x, const SortEntry& y) { return before(x, y); });
    rowsRead = entries.size();
    order.reserve(entries.size());
    for (const SortEntry& entry : entries)
        order.push_back(entry.trackId);
    return true;
}

std::vector<MLTrackItem> MLTrackFetch::readFirstRows(std::size_t limit, std::size_t& rowsRead)
{
    rowsRead = 0;
    MLStatement first = MLRowReader::prepare(handle_, entrySelect());
    if (!first)
        return {}; // a statement that can't be prepared gives no tracks
    bindFilter(first.get());
    // The first rows are kept in a heap whose top is the last of them: a
    // row that doesn't come before it is dropped at once, its key with it.
    auto less = [this](const SortEntry& x, const SortEntry& y) { return before(x, y); };
    const EntryColumns c{0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<SortEntry> entries;
    entries.reserve(limit);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(first.get())) == SQLITE_ROW) {
        const std::size_t keysBefore = keys_.size();
        SortEntry entry = readEntry(first.get(), c);
        if (entries.size() < limit) {
            entries.push_back(entry);
            std::push_heap(entries.begin(), entries.end(), less);
        } else if (before(entry, entries.front())) {
            std::pop_heap(entries.begin(), entries.end(), less);
            entries.back() = entry;
            std::push_heap(entries.begin(), entries.end(), less);
        } else {
            keys_.resize(keysBefore);
        }
    }
    if (rc != SQLITE_DONE)
        return failed(rowsRead);
    std::sort_heap(entries.begin(), entries.end(), less);
    rowsRead = entries.size();
    MLStatement second = MLRowReader::prepare(handle_,
                                              std::string(selectTracks) + " FROM tracks t WHERE t.trackId = ?");
    if (!second)
        return {};
    const MLRowReader row(second.get());
    std::vector<MLTrackItem> result;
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
            return failed(rowsRead);
        }
    }
    if (!namesOk())
        return failed(rowsRead);
    return result;
}

std::vector<MLTrackItem> MLTrackFetch::readAll(std::size_t& rowsRead)
{
    rowsRead = 0;
    MLStatement whole = MLRowReader::prepare(handle_, std::string(selectTracks) + ", " + sortSelect(request_.sortType) +
                                                          " FROM tracks t" + filterSql_);
    if (!whole)
        return {}; // a statement that can't be prepared gives no tracks
    bindFilter(whole.get());
    std::vector<SortEntry> entries;
    if (filter_ == Filter::ids)
        entries.reserve(request_.ids.size());
    else if (filter_ == Filter::none)
        entries.reserve(trackCount(handle_));
    const EntryColumns c{0, 2, 3, 20, 7, 8, 5, 25};
    std::vector<MLTrackItem> built;
    std::vector<NameIds> nameIds;
    built.reserve(entries.capacity());
    nameIds.reserve(entries.capacity());
    const MLRowReader row(whole.get());
    int rc = SQLITE_ROW;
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
        return failed(rowsRead);
    std::sort(entries.begin(), entries.end(), [this](const SortEntry& x, const SortEntry& y) { return before(x, y); });
    rowsRead = entries.size();
    for (std::size_t index = 0; index < built.size(); ++index)
        giveNames(built[index], nameIds[index]);
    if (!namesOk())
        return failed(rowsRead);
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

} // namespace kavio
