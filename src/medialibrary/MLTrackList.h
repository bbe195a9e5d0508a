// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLTrackItem.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kavio {

// The rows of a tracks list, in their order. A list read from the library
// holds only the track ids: a row's record is read when it is asked for
// (a row drawn, selected, dragged, played or edited), a page of rows around
// it at a time, and only a few pages are kept. So a list of the whole
// library costs its ids, not 100k records of ten texts and three dates. A
// list can also hold its records (a first page read whole, a list made by
// hand).
//
// Main thread (the list that asks a reader); a list may be made on another
// thread and handed over. Nothing fails: a row whose track is gone from the
// library, or whose library is closed, has no record.
class MLTrackList {
public:
    // The records of `trackIds`, in any order; those gone are left out.
    using Reader = std::function<std::vector<MLTrackItem>(const std::vector<std::int64_t>& trackIds)>;
    // Their track ids and file paths alone, likewise.
    using PathReader =
        std::function<std::vector<std::pair<std::int64_t, QString>>(const std::vector<std::int64_t>& trackIds)>;

    static constexpr std::size_t pageRows = 64; // the rows read at once
    static constexpr std::size_t keptPages = 8; // the pages kept, the least recently used dropped first

    MLTrackList() = default;
    // A list that holds these records.
    MLTrackList(std::vector<MLTrackItem> records); // NOLINT(google-explicit-constructor): a vector is a list
    MLTrackList(std::initializer_list<MLTrackItem> records)
        : MLTrackList(std::vector<MLTrackItem>(records))
    {
    }
    // A list of these tracks whose records `reader` reads on demand (and
    // their paths alone `pathReader`, else `reader`).
    MLTrackList(std::vector<std::int64_t> trackIds, Reader reader, PathReader pathReader = {});

    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const std::vector<std::int64_t>& trackIds() const { return ids_; }
    std::int64_t trackId(std::size_t row) const { return ids_[row]; }

    // The record of a row; none past the end or for a track that is gone.
    // Valid until the next call on the list.
    const MLTrackItem* find(std::size_t row) const;
    // A copy of it; a record with only the track id where there is none.
    MLTrackItem operator[](std::size_t row) const;
    // The records of these rows in their order (rows past the end and
    // tracks gone left out); read in one go, past the pages.
    std::vector<MLTrackItem> records(const std::vector<int>& rows) const;
    // Every row's record.
    std::vector<MLTrackItem> records() const;
    // The file paths of these rows, as records(rows) gives them, without
    // building the records (playing or enqueueing many rows needs no more).
    QStringList paths(const std::vector<int>& rows) const;

    // Whether the first rows of this list are those of `prefix`: the same
    // tracks, and the same records where both lists hold them.
    bool startsWith(const MLTrackList& prefix) const;

    // The records this list has built from the library so far.
    std::size_t recordsBuilt() const { return built_; }
    // The rows whose records it keeps now.
    std::size_t rowsKept() const;

private:
    struct Page {
        std::size_t first = 0;
        std::uint64_t lastUse = 0;
        std::vector<MLTrackItem> records;
        std::vector<bool> present;
    };
    std::vector<MLTrackItem> read(const std::vector<std::int64_t>& ids) const;
    // The ids of these rows, those past the end left out.
    std::vector<std::int64_t> idsOfRows(const std::vector<int>& rows) const;
    const Page& page(std::size_t index) const;

    std::vector<std::int64_t> ids_;
    std::vector<MLTrackItem> held_; // the records of a list that holds them, else empty
    Reader reader_;
    PathReader pathReader_;
    mutable std::vector<Page> pages_;
    mutable std::uint64_t uses_ = 0;
    mutable std::size_t built_ = 0;
};

} // namespace kavio
