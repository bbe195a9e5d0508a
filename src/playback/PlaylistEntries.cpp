// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistEntries.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kavio {

namespace {

int64_t clamped(__int128 value)
{
    if (value > INT64_MAX)
        return INT64_MAX;
    if (value < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

} // namespace

void PlaylistEntries::account(const PlaylistItem& item, int sign)
{
    if (!item.title)
        untitledCount_ += sign;
    if (item.duration)
        durationSum_ += sign * static_cast<__int128>(*item.duration);
    if (item.selected) {
        selectedCount_ += sign;
        if (item.duration)
            selectedDurationSum_ += sign * static_cast<__int128>(*item.duration);
    }
}

void PlaylistEntries::recount()
{
    activeCache_.reset();
    selectedCount_ = 0;
    untitledCount_ = 0;
    durationSum_ = 0;
    selectedDurationSum_ = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        account(items_[i], 1);
        if (!activeCache_ && items_[i].active)
            activeCache_ = static_cast<int>(i);
    }
}

PlaylistSummary PlaylistEntries::summary() const
{
    PlaylistSummary s;
    s.count = static_cast<int>(items_.size());
    if (const std::optional<int> active = cachedActive()) {
        s.activeIndex = active;
        s.activeItem = items_[static_cast<size_t>(*active)];
    }
    s.selectedCount = selectedCount_;
    s.untitledCount = untitledCount_;
    if (selectedCount_ > 0)
        s.selectedDuration = clamped(selectedDurationSum_);
    if (!items_.empty())
        s.totalDuration = clamped(durationSum_);
    return s;
}

std::optional<int> PlaylistEntries::cachedActive() const
{
    if (activeCache_ && static_cast<size_t>(*activeCache_) < items_.size())
        return activeCache_;
    return std::nullopt;
}

std::optional<int> PlaylistEntries::flaggedCachedActive() const
{
    const std::optional<int> active = cachedActive();
    if (active && items_[static_cast<size_t>(*active)].active)
        return active;
    return std::nullopt;
}

std::optional<int> PlaylistEntries::firstActive() const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].active)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

void PlaylistEntries::forEach(size_t from, size_t to,
                              const std::function<void(size_t, const PlaylistItem&)>& visit) const
{
    for (size_t i = from; i < std::min(to, items_.size()); ++i)
        visit(i, items_[i]);
}

std::vector<int> PlaylistEntries::selectedIndexes() const
{
    std::vector<int> indexes;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].selected)
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

std::map<int, QString> PlaylistEntries::selectedPaths() const
{
    std::map<int, QString> selected;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].selected)
            selected.emplace(static_cast<int>(i), items_[i].path);
    }
    return selected;
}

void PlaylistEntries::insert(size_t at, std::vector<PlaylistItem> items)
{
    at = std::min(at, items_.size());
    const size_t n = items.size();
    bool active = false;
    for (const PlaylistItem& item : items) {
        account(item, 1);
        active = active || item.active;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
    if (active)
        recount();
    else if (activeCache_ && static_cast<size_t>(*activeCache_) >= at)
        *activeCache_ += static_cast<int>(n);
}

void PlaylistEntries::modify(size_t index, const std::function<void(PlaylistItem&)>& change)
{
    PlaylistItem& item = items_[index];
    account(item, -1);
    change(item);
    account(item, 1);
}

void PlaylistEntries::setSelected(size_t index, bool selected)
{
    PlaylistItem& item = items_[index];
    account(item, -1);
    item.selected = selected;
    account(item, 1);
}

bool PlaylistEntries::clearActive()
{
    // The cached index names the flagged entry; a scan finds it otherwise.
    std::optional<int> flagged = flaggedCachedActive();
    if (!flagged)
        flagged = firstActive();
    if (!flagged)
        return false;
    items_[static_cast<size_t>(*flagged)].active = false;
    return true;
}

void PlaylistEntries::setActive(size_t index)
{
    items_[index].active = true;
    activeCache_ = static_cast<int>(index);
}

void PlaylistEntries::swap(size_t a, size_t b)
{
    PlaylistItem held = items_[a];
    items_[a] = std::move(items_[b]);
    items_[b] = std::move(held);
    recount();
}

void PlaylistEntries::removeIf(const std::function<bool(const PlaylistItem&)>& predicate)
{
    items_.erase(std::remove_if(items_.begin(), items_.end(), predicate), items_.end());
    recount();
}

void PlaylistEntries::removePaths(const std::set<QString>& paths)
{
    removeIf([&](const PlaylistItem& i) { return paths.count(i.path) > 0; });
}

void PlaylistEntries::reorder(const std::vector<size_t>& order)
{
    std::vector<PlaylistItem> ordered;
    ordered.reserve(items_.size());
    for (size_t i : order)
        ordered.push_back(std::move(items_[i]));
    items_ = std::move(ordered);
    recount();
}

void PlaylistEntries::reverse()
{
    items_ = std::vector<PlaylistItem>(std::make_move_iterator(items_.rbegin()),
                                       std::make_move_iterator(items_.rend()));
    recount();
}

void PlaylistEntries::clear()
{
    items_.clear();
    recount();
}

} // namespace kavio
