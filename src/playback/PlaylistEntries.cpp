// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistEntries.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kavio {

namespace {

// Holds the queue's entries packed, their shared texts in a pool, and keeps running counts and
// sums so that summary() needs no scan. modify() and setSelected() take an entry out of the sums
// with account(), change it and add it back. Edits that move or drop entries end in recount(),
// which also finds the active index again. Durations add up in 128 bits and are narrowed here only
// when handed out, to the nearest 64-bit limit if they do not fit.
int64_t clamped(__int128 value)
{
    if (value > INT64_MAX)
        return INT64_MAX;
    if (value < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

} // namespace

// Adds an entry's share to the sums with sign 1 and takes it out with -1. The entry must be in the
// same state for both, so callers subtract before they change it. An entry without a duration
// still counts as selected but adds no length.
void PlaylistEntries::account(const PlaylistPackedEntry& entry, int sign)
{
    if (entry.unread())
        unreadCount_ += sign;
    if (entry.active())
        activeCount_ += sign;
    const std::optional<int64_t> duration = entry.duration();
    if (duration)
        durationSum_ += sign * static_cast<__int128>(*duration);
    if (entry.selected()) {
        selectedCount_ += sign;
        if (duration)
            selectedDurationSum_ += sign * static_cast<__int128>(*duration);
    }
}

void PlaylistEntries::recount()
{
    // The first flagged entry becomes the cached one, whichever was cached before; with no flag
    // the cache stays empty.
    activeCache_.reset();
    selectedCount_ = 0;
    unreadCount_ = 0;
    activeCount_ = 0;
    durationSum_ = 0;
    selectedDurationSum_ = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        account(items_[i], 1);
        if (!activeCache_ && items_[i].active())
            activeCache_ = static_cast<int>(i);
    }
}

PlaylistSummary PlaylistEntries::summary() const
{
    PlaylistSummary s;
    s.count = static_cast<int>(items_.size());
    if (const std::optional<int> active = cachedActive()) {
        s.activeIndex = active;
        s.activeItem = item(static_cast<size_t>(*active));
    }
    s.selectedCount = selectedCount_;
    s.unreadCount = unreadCount_;
    if (selectedCount_ > 0)
        s.selectedDuration = clamped(selectedDurationSum_);
    if (!items_.empty())
        s.totalDuration = clamped(durationSum_);
    return s;
}

// Checks only that the index is inside. clearActive() leaves the cache in place, so the entry
// named here may no longer carry the flag; flaggedCachedActive() tests that too.
std::optional<int> PlaylistEntries::cachedActive() const
{
    if (activeCache_ && static_cast<size_t>(*activeCache_) < items_.size())
        return activeCache_;
    return std::nullopt;
}

std::optional<int> PlaylistEntries::flaggedCachedActive() const
{
    const std::optional<int> active = cachedActive();
    if (active && items_[static_cast<size_t>(*active)].active())
        return active;
    return std::nullopt;
}

std::optional<int> PlaylistEntries::firstActive() const
{
    if (activeCount_ == 0)
        return std::nullopt;
    // When a single entry is flagged and the cache names it, it must be the first. With flags at 3
    // and 7 and 7 cached, only the scan finds 3.
    if (activeCount_ == 1) {
        if (const std::optional<int> active = flaggedCachedActive())
            return active;
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].active())
            return static_cast<int>(i);
    }
    return std::nullopt;
}

void PlaylistEntries::forEach(size_t from, size_t to,
                              const std::function<void(size_t, const PlaylistItem&)>& visit) const
{
    for (size_t i = from; i < std::min(to, items_.size()); ++i)
        visit(i, items_[i].unpack(pool_));
}

std::vector<PlaylistItem> PlaylistEntries::copy() const
{
    std::vector<PlaylistItem> all;
    all.reserve(items_.size());
    for (const PlaylistPackedEntry& entry : items_)
        all.push_back(entry.unpack(pool_));
    return all;
}

std::vector<int> PlaylistEntries::selectedIndexes() const
{
    std::vector<int> indexes;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].selected())
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

std::map<int, QString> PlaylistEntries::selectedPaths() const
{
    std::map<int, QString> selected;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].selected())
            selected.emplace(static_cast<int>(i), items_[i].path(pool_));
    }
    return selected;
}

void PlaylistEntries::insert(size_t at, std::vector<PlaylistItem> items)
{
    at = std::min(at, items_.size());
    const size_t n = items.size();
    bool active = false;
    std::vector<PlaylistPackedEntry> packed;
    packed.reserve(n);
    for (const PlaylistItem& item : items) {
        packed.push_back(PlaylistPackedEntry::pack(item, pool_));
        account(packed.back(), 1);
        active = active || item.active;
    }
    items.clear();
    // Grows by at least half when appending, so many small appends do not each move the whole
    // list. With 1000 entries and no room left, adding 10 reserves 1500 places, not 1010.
    if (at == items_.size() && items_.capacity() - items_.size() < n)
        items_.reserve(std::max(items_.size() + n, items_.size() * 3 / 2));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(packed.begin()),
                  std::make_move_iterator(packed.end()));
    // A new flagged entry may come before the cached one, so the first flag is looked up again.
    // recount() starts from zero, so the shares added above are not counted twice.
    if (active)
        recount();
    else if (activeCache_ && static_cast<size_t>(*activeCache_) >= at)
        *activeCache_ += static_cast<int>(n);
}

void PlaylistEntries::modify(size_t index, const std::function<void(PlaylistItem&)>& change)
{
    PlaylistPackedEntry& entry = items_[index];
    PlaylistItem item = entry.unpack(pool_);
    change(item);
    // Taken out while the entry still has its old flags and duration, as `change` has touched only
    // the unpacked copy.
    account(entry, -1);
    // Packed before the old form lets go of its texts, so a text both share
    // stays in the pool.
    PlaylistPackedEntry changed = PlaylistPackedEntry::pack(item, pool_);
    entry.release(pool_);
    entry = std::move(changed);
    account(entry, 1);
}

void PlaylistEntries::setSelected(size_t index, bool selected)
{
    PlaylistPackedEntry& entry = items_[index];
    account(entry, -1);
    entry.setSelected(selected);
    account(entry, 1);
}

bool PlaylistEntries::clearActive()
{
    // The cached index names the flagged entry; a scan finds it otherwise.
    std::optional<int> flagged = flaggedCachedActive();
    if (!flagged)
        flagged = firstActive();
    if (!flagged)
        return false;
    items_[static_cast<size_t>(*flagged)].setActive(false);
    // Adjusted directly, since the active flag affects no other sum.
    --activeCount_;
    return true;
}

void PlaylistEntries::setActive(size_t index)
{
    // Counts only a new flag, so flagging the same entry twice leaves the count right. Other flags
    // stay; a caller wanting a single active entry calls clearActive() first.
    if (!items_[index].active())
        ++activeCount_;
    items_[index].setActive(true);
    activeCache_ = static_cast<int>(index);
}

void PlaylistEntries::swap(size_t a, size_t b)
{
    std::swap(items_[a], items_[b]);
    recount();
}

void PlaylistEntries::removeIf(const std::function<bool(const PlaylistItem&)>& predicate)
{
    removeEntries([&](const PlaylistPackedEntry& entry) { return predicate(entry.unpack(pool_)); });
}

void PlaylistEntries::removePaths(const std::set<QString>& paths)
{
    removeEntries([&](const PlaylistPackedEntry& entry) { return paths.count(entry.path(pool_)) > 0; });
}

// Closes the gaps in one pass, keeping the order. For A, B, C with B dropped, A stays, B releases
// its texts, and C moves from 2 to 1 before the list is cut to 2. The index test spares an entry
// from being moved onto itself.
void PlaylistEntries::removeEntries(const std::function<bool(const PlaylistPackedEntry&)>& predicate)
{
    size_t kept = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (predicate(items_[i]))
            items_[i].release(pool_);
        else if (kept++ != i)
            items_[kept - 1] = std::move(items_[i]);
    }
    items_.resize(kept);
    recount();
}

void PlaylistEntries::reorder(const std::vector<size_t>& order)
{
    std::vector<PlaylistPackedEntry> ordered;
    ordered.reserve(items_.size());
    // Moves each entry out of the old list, so an index given twice would find an emptied entry
    // and one left out would lose its entry.
    for (size_t i : order)
        ordered.push_back(std::move(items_[i]));
    items_ = std::move(ordered);
    recount();
}

void PlaylistEntries::reverse()
{
    std::reverse(items_.begin(), items_.end());
    recount();
}

void PlaylistEntries::clear()
{
    items_.clear();
    items_.shrink_to_fit();
    // Emptied whole after the entries are gone, so they need no release() one by one.
    pool_.clear();
    recount();
}

} // namespace kavio
