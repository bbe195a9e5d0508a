// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLRowReader.h"
#include "medialibrary/MLSearchFields.h"
#include "medialibrary/MLSortType.h"
#include "medialibrary/MLTrackItem.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavio {

class Logger;
class TextCollator;

// One fetch of the tracks repository (see MLTracksRepository::fetchTracks for
// what it gives), in its phases. A fetch reads of each row what its sort
// compares (the stored sort key, or the ids of names whose places in the
// collation's order are read once per fetch) into a small entry and sorts
// those entries here: SQLite sorting whole rows, and joining the name tables
// to every row, cost several times more.
//
// Made for one call under the connection's lock: load() first, then one of
// the reads. Each read gives `rowsRead` the number of rows the statement
// gave (the unreadable ones included), 0 on an error.
class MLTrackFetch {
public:
    struct Request {
        std::optional<QString> query;
        std::vector<std::int64_t> ids;
        MLSortType sortType = MLSortType::title;
        bool ascending = true;
        MLSearchFields fields = MLSearchFields::songsColumns(); // what a query is looked for in
    };
    MLTrackFetch(sqlite3* handle, const TextCollator& collator, const Logger& logger, Request request);
    ~MLTrackFetch();
    MLTrackFetch(const MLTrackFetch&) = delete;
    MLTrackFetch& operator=(const MLTrackFetch&) = delete;

    // Reads the places of the names the sort needs and prepares the name
    // lookups; false when SQLite refuses (the fetch then gives nothing).
    bool load();

    // The first `limit` rows by title from a walk of the titles' index, the
    // filter tested on the way; nothing when this fetch can't walk it (not
    // by title, a list of ids, keys not all stored) or the walk gave up
    // before it found them (a search that finds few rows would walk far).
    std::optional<std::vector<MLTrackItem>> walkTitleIndex(std::size_t limit, std::size_t& rowsRead);

    // The track ids of the whole result in order, read from a narrow select
    // and sorted; no record is built. False on an error.
    bool readOrder(std::vector<std::int64_t>& order, std::size_t& rowsRead);

    // The first `limit` rows: the entries of every row kept in a heap, then
    // their few records looked up.
    std::vector<MLTrackItem> readFirstRows(std::size_t limit, std::size_t& rowsRead);

    // Every row, read in one pass in the order of the table, each record
    // built as its row comes, then moved to its place.
    std::vector<MLTrackItem> readAll(std::size_t& rowsRead);

    // What a sort compares of a row, besides the tie-break of every sort
    // (disc, discs, track) and the track id that makes the order total.
    enum class SortColumns {
        title, // the title's sort key
        names, // the places of up to three names in the collation's order
        integer, // an integer column
        textBytes, // a text column compared as stored (paths, dates, years)
        textCollated // a text column in the collation's order (comments)
    };

private:
    class NameRanks;
    struct SortEntry;
    struct EntryColumns;
    enum class Filter { none, ids, query };
    enum NameTableIndex { artistTable, albumTable, genreTable, mediaTypeTable, nameTableCount };
    using NameIds = std::array<std::int64_t, nameTableCount>;

    std::vector<MLTrackItem> failed(std::size_t& rowsRead) const;
    void bindFilter(sqlite3_stmt* statement) const;
    std::string entrySelect() const;
    SortEntry readEntry(sqlite3_stmt* statement, const EntryColumns& c);
    void setKey(SortEntry& entry, std::string_view key);
    bool before(const SortEntry& x, const SortEntry& y) const;
    // Builds a record from a row of the full select (names aside: their ids
    // go to `nameIds`); false for a row that makes no track.
    bool build(const MLRowReader& row, MLTrackItem& item, NameIds& nameIds);
    void giveNames(MLTrackItem& item, const NameIds& ids);
    bool namesOk() const;

    sqlite3* handle_;
    const TextCollator& collator_;
    const Logger& logger_;
    Request request_;
    Filter filter_ = Filter::none;
    std::string filterSql_;
    std::string json_; // the ids, bound as ?1
    QByteArray pattern_; // the search, bound as ?1
    SortColumns columns_;
    std::array<int, 3> ranked_;
    std::vector<NameRanks> ranks_;
    std::vector<MLRowReader::NameLookup> names_;
    std::string keys_; // the text keys of the entries, one after the other
    std::unordered_map<std::string, std::string, MLRowReader::TextHash, std::equal_to<>> collatedKeys_;
    MLRowReader::Dates dates_; // one for all three columns: they share their texts
    MLRowReader::SharedTexts years_;
};

} // namespace kavio
