// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLCommonItemType.h"
#include "medialibrary/MLSearchFields.h"
#include "medialibrary/MLSortType.h"
#include "medialibrary/MLTrackItem.h"
#include "medialibrary/MLTrackList.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavio {

class Logger;

class MLCommonRepository;
class MLConnection;
class MLTrackInserter;

// All SQL on the `tracks` table. Any thread; every call holds the
// connection's lock for its whole run (a save holds it for its transaction).
class MLTracksRepository : public std::enable_shared_from_this<MLTracksRepository> {
public:
    MLTracksRepository(std::shared_ptr<MLConnection> connection, std::shared_ptr<MLCommonRepository> common);

    // Tracks with their names, in the given order: texts in the order of
    // the connection's collation (see TextCollator), NULLs first ascending,
    // then disc, discs and track number; a title is the shown one
    // (MLTrackItem::shownTitle: an untitled track sorts by its file's name).
    // With `ids`: only those tracks (sorted, not in the order of the ids).
    // Else with a non-empty `query`: tracks whose file name, or any of the
    // `fields` as the songs list shows it (the shown title, a name, a
    // number's decimal text, the length's time text; a date as stored,
    // "2024-05-01 12:00:00"), contains it as the collation matches letters
    // (any case; "e" finds "é" where the locale counts the accent as no
    // letter of its own; "%", "_" and "\" are characters like any other, no
    // wildcards). Else the whole library. A track without media type is
    // never returned. Never fails: an error gives an empty list. A stored
    // date that can't be read becomes the Unix epoch (and is logged)
    // instead of hiding the track.
    std::vector<MLTrackItem> fetchTracks(const std::optional<QString>& query, const std::vector<std::int64_t>& ids,
                                         MLSortType sortType, bool ascending,
                                         const MLSearchFields& fields = MLSearchFields::songsColumns()) const;

    // The first rows of a fetch, read before the whole of it so a long list
    // shows at once: the first `count` rows of fetchTracks(query, {},
    // sortType, ascending), fewer where stored rows can't be read.
    // `complete` tells that no row came after them, so the page is the whole
    // result. An error gives an empty, complete page.
    struct Page {
        std::vector<MLTrackItem> tracks;
        bool complete = true;
    };
    Page fetchFirstTracks(const std::optional<QString>& query, MLSortType sortType, bool ascending, std::size_t count,
                          const MLSearchFields& fields = MLSearchFields::songsColumns()) const;

    // The rows of fetchTracks as a list of their track ids, whose records
    // are read from this repository when the list is asked for them (see
    // MLTrackList); reading the order alone spares building a record per
    // row. Once the repository is gone the list's rows have no records. An
    // error gives an empty list.
    MLTrackList fetchTrackList(const std::optional<QString>& query, const std::vector<std::int64_t>& ids,
                               MLSortType sortType, bool ascending,
                               const MLSearchFields& fields = MLSearchFields::songsColumns()) const;

    // The tracks of these ids (in no set order; those not stored, or that
    // fetchTracks would not give, are left out). An error gives none.
    std::vector<MLTrackItem> readTracks(const std::vector<std::int64_t>& ids) const;
    // Their track ids and file paths alone, likewise. Past `scanFromIds`
    // ids the whole table is read once instead of each id looked up.
    std::vector<std::pair<std::int64_t, QString>> readPaths(const std::vector<std::int64_t>& ids) const;
    static constexpr std::size_t scanFromIds = 4096;

    // Inserts new tracks (update false; a file already in the library is
    // skipped and keeps its row) or updates the tags of stored ones (update
    // true; path, duration, bit rate, frequency and media type stay). One
    // transaction for the batch; a failing item is logged and skipped, the
    // others are kept; a failing statement or transaction loses the batch
    // and is logged.
    void saveTracks(const std::vector<MLTrackItem>& items, bool update);

    // Deletes tracks and, through the foreign keys, their playlist entries.
    // Failures are logged.
    void deleteTracks(const std::vector<std::int64_t>& ids);

    // Makes the sort keys and search texts of every title and path again, in the
    // connection's collation (after it changed). The caller holds the lock
    // and a transaction. Throws SQLite::Exception.
    void refreshSortKeys();

private:
    // fetchTracks reading at most `limit` rows; `rowsRead` gets the number
    // of rows the statement gave (the unreadable ones included). With
    // `order`: builds no record and gives none, but puts the track ids of
    // the whole result in order there (false on an error).
    std::vector<MLTrackItem> fetch(const std::optional<QString>& query, const std::vector<std::int64_t>& ids,
                                   MLSortType sortType, bool ascending, const MLSearchFields& fields,
                                   std::optional<std::size_t> limit, std::size_t& rowsRead,
                                   std::vector<std::int64_t>* order = nullptr) const;

    void insertTracks(const std::vector<MLTrackItem>& items);
    // The id of a present, non-empty name (any name for media types; made
    // when it is new), else nothing. `cache` keeps the ids of one save.
    std::optional<std::int64_t> nameId(std::unordered_map<QString, std::int64_t>& cache, MLCommonItemType type,
                                       const std::optional<QString>& name, bool allowEmpty);

    static const Logger logger_;
    std::shared_ptr<MLConnection> connection_;
    std::shared_ptr<MLCommonRepository> common_;
    std::shared_ptr<MLTrackInserter> inserter_; // the inserts' statements and names, kept from batch to batch
};

} // namespace kavio
