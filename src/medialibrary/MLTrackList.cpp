// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTrackList.h"

#include <algorithm>
#include <unordered_map>

namespace kavio {

// Serves the rows of a track list either from records held in memory or through a callback that
// reads them when asked for. The id order is complete from the start; held_, when filled, runs
// parallel to ids_ and is preferred to the reader. Single rows go through find and a small cache
// of pages, while bulk requests turn rows into ids, read them in one call and restore the row
// order without touching the pages. Const methods change the cache and the counters.
MLTrackList::MLTrackList(std::vector<MLTrackItem> records)
    : held_(std::move(records))
{
    ids_.reserve(held_.size());
    for (const MLTrackItem& record : held_)
        ids_.push_back(record.trackId);
}

MLTrackList::MLTrackList(std::vector<std::int64_t> trackIds, Reader reader, PathReader pathReader)
    : ids_(std::move(trackIds))
    , reader_(std::move(reader))
    , pathReader_(std::move(pathReader))
{
}

std::vector<MLTrackItem> MLTrackList::read(const std::vector<std::int64_t>& ids) const
{
    if (!reader_ || ids.empty())
        return {};
    std::vector<MLTrackItem> found = reader_(ids);
    built_ += found.size();
    return found;
}

// The returned reference points into pages_, which a later call may grow or overwrite, so it must
// not be kept across calls.
const MLTrackList::Page& MLTrackList::page(std::size_t index) const
{
    const std::size_t first = index * pageRows;
    ++uses_;
    for (Page& kept : pages_) {
        if (kept.first == first) {
            kept.lastUse = uses_;
            return kept;
        }
    }
    Page fresh;
    fresh.first = first;
    fresh.lastUse = uses_;
    // The last page may be short: with 150 ids, page 2 starts at row 128 and has 22 rows.
    const std::size_t count = std::min(pageRows, ids_.size() - first);
    const std::vector<std::int64_t> ids(ids_.begin() + static_cast<std::ptrdiff_t>(first),
                                        ids_.begin() + static_cast<std::ptrdiff_t>(first + count));
    fresh.records.resize(count);
    fresh.present.assign(count, false);
    // The reader may answer in any order and leave tracks out, so each record is placed by its id;
    // rows with no answer keep present false.
    std::unordered_map<std::int64_t, std::size_t> place;
    for (std::size_t i = 0; i < count; ++i)
        place.emplace(ids[i], i);
    for (MLTrackItem& record : read(ids)) {
        if (const auto it = place.find(record.trackId); it != place.end()) {
            fresh.present[it->second] = true;
            fresh.records[it->second] = std::move(record);
        }
    }
    if (pages_.size() < keptPages) {
        pages_.push_back(std::move(fresh));
        return pages_.back();
    }
    // Replaced only once the new page is complete, so an exception from the reader leaves the kept
    // pages as they were.
    Page& oldest = *std::min_element(pages_.begin(), pages_.end(),
                                     [](const Page& a, const Page& b) { return a.lastUse < b.lastUse; });
    oldest = std::move(fresh);
    return oldest;
}

const MLTrackItem* MLTrackList::find(std::size_t row) const
{
    if (row >= ids_.size())
        return nullptr;
    if (!held_.empty())
        return &held_[row];
    const Page& kept = page(row / pageRows);
    // Row 130 is on page 2, which starts at 128, so its offset is 2.
    const std::size_t offset = row - kept.first;
    return kept.present[offset] ? &kept.records[offset] : nullptr;
}

MLTrackItem MLTrackList::operator[](std::size_t row) const
{
    if (const MLTrackItem* record = find(row))
        return *record;
    MLTrackItem none;
    // The id is known even where the record is gone, so callers can still tell which track the row
    // stood for.
    if (row < ids_.size())
        none.trackId = ids_[row];
    return none;
}

namespace {

// `found` (read in any order, each once) put in the order of `ids` (which
// may name one twice); `value` gives what goes out of a found one.
template <typename Result, typename Found, typename Id, typename Value>
Result inOrderOf(const std::vector<std::int64_t>& ids, const std::vector<Found>& found, Id id, Value value)
{
    // Indexing the found ones first makes this one pass over each vector; an id named twice gives
    // its value twice, and one not found gives nothing.
    std::unordered_map<std::int64_t, std::size_t> byId;
    byId.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        byId.emplace(id(found[i]), i);
    Result result;
    result.reserve(static_cast<decltype(result.size())>(ids.size()));
    for (const std::int64_t wanted : ids) {
        if (const auto it = byId.find(wanted); it != byId.end())
            result.push_back(value(found[it->second]));
    }
    return result;
}

} // namespace

std::vector<std::int64_t> MLTrackList::idsOfRows(const std::vector<int>& rows) const
{
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < ids_.size())
            ids.push_back(ids_[static_cast<std::size_t>(row)]);
    }
    return ids;
}

std::vector<MLTrackItem> MLTrackList::records(const std::vector<int>& rows) const
{
    if (!held_.empty()) {
        std::vector<MLTrackItem> result;
        for (int row : rows) {
            if (row >= 0 && static_cast<std::size_t>(row) < held_.size())
                result.push_back(held_[static_cast<std::size_t>(row)]);
        }
        return result;
    }
    const std::vector<std::int64_t> ids = idsOfRows(rows);
    return inOrderOf<std::vector<MLTrackItem>>(
        ids, read(ids), [](const MLTrackItem& t) { return t.trackId; }, [](const MLTrackItem& t) { return t; });
}

QStringList MLTrackList::paths(const std::vector<int>& rows) const
{
    // Without a path reader the paths come out of whole records, which read() counts in built_;
    // with one, no record is built.
    if (!held_.empty() || !pathReader_) {
        QStringList result;
        for (const MLTrackItem& t : records(rows))
            result.push_back(t.filePath);
        return result;
    }
    const std::vector<std::int64_t> ids = idsOfRows(rows);
    if (ids.empty())
        return {};
    using Found = std::pair<std::int64_t, QString>;
    return inOrderOf<QStringList>(
        ids, pathReader_(ids), [](const Found& f) { return f.first; }, [](const Found& f) { return f.second; });
}

std::vector<MLTrackItem> MLTrackList::records() const
{
    if (!held_.empty())
        return held_;
    std::vector<int> rows(ids_.size());
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = static_cast<int>(row);
    return records(rows);
}

// The size test comes first because std::equal walks the whole prefix and would otherwise run past
// the end of ids_. An empty prefix matches.
bool MLTrackList::startsWith(const MLTrackList& prefix) const
{
    if (prefix.size() > size() || !std::equal(prefix.ids_.begin(), prefix.ids_.end(), ids_.begin()))
        return false;
    // If either list lacks records, equal ids are enough; nothing is read from the library to
    // compare further.
    if (held_.empty() || prefix.held_.empty())
        return true;
    return std::equal(prefix.held_.begin(), prefix.held_.end(), held_.begin());
}

std::size_t MLTrackList::rowsKept() const
{
    if (!held_.empty())
        return held_.size();
    std::size_t rows = 0;
    for (const Page& kept : pages_)
        rows += kept.records.size();
    return rows;
}

} // namespace kavio
