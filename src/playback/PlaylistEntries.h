// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"
#include "playback/PlaylistPackedEntry.h"
#include "playback/PlaylistStringPool.h"
#include "playback/PlaylistSummary.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kavio {

// The play queue's entries and the sums its summary hands out (count, the
// active entry, the selection's size and length, the total length, the
// entries whose tags are still to be read). Entries go in and come out as PlaylistItem
// values; how they are held is this class's own, so no reference to an
// entry leaves it. Each is held packed (PlaylistPackedEntry: 40 bytes and
// one block, its folder, artist and album shared with the other entries
// through one PlaylistStringPool), so a million entries take some 70 MiB.
// Every edit keeps the sums right: entry by entry where it touches a few,
// counted again after one that moves many.
//
// Not thread-safe: the play queue (PlaylistManager) guards it with its
// queue and its lock.
class PlaylistEntries {
public:
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    bool contains(int index) const { return index >= 0 && static_cast<size_t>(index) < items_.size(); }

    // A copy of an entry, of every entry; `index` must be inside.
    PlaylistItem item(size_t index) const { return items_[index].unpack(pool_); }
    std::vector<PlaylistItem> copy() const;
    // Shows `use` every entry as one list, only for the call (the writers of
    // playlist files take one).
    void withList(const std::function<void(const std::vector<PlaylistItem>&)>& use) const { use(copy()); }
    // Shows `visit` the entries from `from` up to `to` (at most size()) in
    // order, each only for the call.
    void forEach(size_t from, size_t to, const std::function<void(size_t, const PlaylistItem&)>& visit) const;
    QString path(size_t index) const { return items_[index].path(pool_); }
    // Whether path(index) == `path`, without making it.
    bool hasPath(size_t index, QStringView path) const { return items_[index].hasPath(path, pool_); }
    bool isSelected(size_t index) const { return items_[index].selected(); }
    bool isActive(size_t index) const { return items_[index].active(); }
    // Whether the entry's tags are still to be read
    // (PlaylistTagLanding::needsRead).
    bool isUnread(size_t index) const { return items_[index].unread(); }

    // The sums; `activeIndex` is the entry the last active-index write
    // flagged (or the first flagged one after an edit that moved many).
    PlaylistSummary summary() const;
    // The active entry as the summary has it, when it is still inside.
    std::optional<int> cachedActive() const;
    // The same, only while that entry still carries the flag.
    std::optional<int> flaggedCachedActive() const;
    // The first entry, from 0, with the active flag (without a scan while
    // at most one entry carries it).
    std::optional<int> firstActive() const;
    int selectedCount() const { return selectedCount_; }
    std::vector<int> selectedIndexes() const;
    // Index -> path of the selected entries.
    std::map<int, QString> selectedPaths() const;

    // Puts entries in so that the first gets `at` (at most size()); the
    // active entry's place moves with them.
    void insert(size_t at, std::vector<PlaylistItem> items);
    void reserve(size_t count) { items_.reserve(count); }
    // Changes one entry through `change`; the sums follow.
    void modify(size_t index, const std::function<void(PlaylistItem&)>& change);
    void setSelected(size_t index, bool selected);
    // Clears the flag of the active entry (the cached one, else the first
    // flagged); false when none was flagged.
    bool clearActive();
    // Flags `index` (inside) as the active entry.
    void setActive(size_t index);

    void swap(size_t a, size_t b);
    // Drops the entries `predicate` picks; the others keep their order.
    void removeIf(const std::function<bool(const PlaylistItem&)>& predicate);
    void removePaths(const std::set<QString>& paths);
    // Puts the entries in the order of `order` (a permutation of 0 to
    // size() - 1: the entry at order[i] goes to i).
    void reorder(const std::vector<size_t>& order);
    void reverse();
    void clear();

private:
    void account(const PlaylistPackedEntry& entry, int sign);
    void recount();
    void removeEntries(const std::function<bool(const PlaylistPackedEntry&)>& predicate);

    PlaylistStringPool pool_;
    std::vector<PlaylistPackedEntry> items_;
    std::optional<int> activeCache_;
    int selectedCount_ = 0;
    int unreadCount_ = 0;
    // Entries with the active flag.
    int activeCount_ = 0;
    __int128 durationSum_ = 0;
    __int128 selectedDurationSum_ = 0;
};

} // namespace kavio
