#include "medialibrary/MLTrackList.h"

#include <algorithm>
#include <unordered_map>

namespace kavio {

MLTrackList::MLTrackList(std::vector<MLTrackItem> records)
    : held_(std::move(records))
{
    ids_.reserve(held_.size());
    for (const MLTrackItem& record : held_)
        ids_.push_back(record.trackId);
}

MLTrackList::MLTrackList(std::vector<std::int64_t> trackIds, Reader reader)
    : ids_(std::move(trackIds))
    , reader_(std::move(reader))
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
    const std::size_t count = std::min(pageRows, ids_.size() - first);
    const std::vector<std::int64_t> ids(ids_.begin() + static_cast<std::ptrdiff_t>(first),
                                        ids_.begin() + static_cast<std::ptrdiff_t>(first + count));
    fresh.records.resize(count);
    fresh.present.assign(count, false);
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
    const std::size_t offset = row - kept.first;
    return kept.present[offset] ? &kept.records[offset] : nullptr;
}

MLTrackItem MLTrackList::operator[](std::size_t row) const
{
    if (const MLTrackItem* record = find(row))
        return *record;
    MLTrackItem none;
    if (row < ids_.size())
        none.trackId = ids_[row];
    return none;
}

std::vector<MLTrackItem> MLTrackList::records(const std::vector<int>& rows) const
{
    std::vector<MLTrackItem> result;
    auto inside = [this](int row) { return row >= 0 && static_cast<std::size_t>(row) < ids_.size(); };
    if (!held_.empty()) {
        for (int row : rows) {
            if (inside(row))
                result.push_back(held_[static_cast<std::size_t>(row)]);
        }
        return result;
    }
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (int row : rows) {
        if (inside(row))
            ids.push_back(ids_[static_cast<std::size_t>(row)]);
    }
    std::vector<MLTrackItem> found = read(ids);
    std::unordered_map<std::int64_t, std::size_t> byId;
    byId.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        byId.emplace(found[i].trackId, i);
    result.reserve(ids.size());
    for (const std::int64_t id : ids) {
        if (const auto it = byId.find(id); it != byId.end())
            result.push_back(found[it->second]);
    }
    return result;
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

bool MLTrackList::startsWith(const MLTrackList& prefix) const
{
    if (prefix.size() > size() || !std::equal(prefix.ids_.begin(), prefix.ids_.end(), ids_.begin()))
        return false;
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
