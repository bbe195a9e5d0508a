// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"
#include "playback/PlaylistItem.h"
#include "playback/PlaylistSummary.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kavio {

// The play queue as every other part sees it: an ordered list of entries
// with one active entry, selection flags, shuffle and repeat.
//
// Threads: every member may be called from any thread, except that none may
// be called from inside a callback of the queue (they run inside the queue's
// own blocks). Reads ("sync") return after reading the list and see every
// edit queued before them, from any thread; edits ("async") return at once
// and take effect later, in call order. So a caller that writes and then
// reads sees its write. A fill of a large list (a folder, a playlist file,
// many files) is the exception: while a large fill is queued, count() and
// totalDuration() answer at once from the entries put in so far (like
// summary()); while the only edits queued are such fills, so do the reads of
// entries (activeIndex, item, selectedIndexes); while they all append to the
// list (an insert at its end counts), the steps and a new active entry among
// those already in are taken at once too. A caller that needs the whole list
// waits for the fill first.
//
// Failures: nothing is reported. Indexes outside the list are ignored, and
// an index is only meaningful until the next edit that adds, removes or
// reorders entries has run.
class Playlist {
public:
    virtual ~Playlist() = default;

    // Number of entries (sync).
    virtual int count() const = 0;
    // Sum of the durations present; 0 when none is; absent for an empty list (sync).
    virtual std::optional<int64_t> totalDuration() const = 0;
    // Indexes of the selected entries, ascending; absent when none is selected (sync).
    virtual std::optional<std::vector<int>> selectedIndexes() const = 0;

    // next() and previous() follow the shuffled order.
    virtual bool shuffle() const = 0;
    virtual void setShuffle(bool shuffle) = 0;
    // next() and previous() wrap around at the ends.
    virtual bool repeating() const = 0;
    virtual void setRepeating(bool repeating) = 0;

    // Index of the active entry, absent when none (sync).
    virtual std::optional<int> activeIndex() const = 0;
    // Makes an entry the active one; a value outside the list means entry 0 (async).
    virtual void setActiveIndex(std::optional<int> index) = 0;

    // The formats the queue reads and writes: M3U, CUE, PLS. Never changes.
    virtual const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const = 0;

    // Move the active entry forward or back (shuffle and repeat aware); true
    // when an entry was made active. The write itself happens later.
    virtual bool next() = 0;
    virtual bool previous() = 0;
    // The entry that `steps` calls of next() would make active now, without
    // moving anything; absent when they stop before (the end without
    // repeat, no active entry) (sync).
    virtual std::optional<int> following(int steps) const = 0;

    // Reads the tags of entries (title, artist, album, track number,
    // duration), in the background. Absent: every local entry whose tags
    // were not read yet.
    virtual void readTags(const std::optional<std::vector<int>>& indexes = std::nullopt) = 0;

    // A copy of the entry; absent outside 0 to count - 1 (sync).
    virtual std::optional<PlaylistItem> item(int index) const = 0;

    // Reads for the windows, which must never wait for a long edit: they
    // return at once with the entries as the edits applied so far left them
    // (a large fill shows its progress), without waiting for edits still
    // queued. Cheap at any size.
    virtual PlaylistSummary summary() const
    {
        PlaylistSummary s;
        s.count = count();
        s.activeIndex = activeIndex();
        if (s.activeIndex)
            s.activeItem = item(*s.activeIndex);
        const auto selected = selectedIndexes();
        s.selectedCount = selected ? static_cast<int>(selected->size()) : 0;
        if (selected) {
            for (int index : *selected)
                if (const auto entry = item(index); entry && entry->duration)
                    s.selectedDuration = s.selectedDuration.value_or(0) + *entry->duration;
        }
        s.totalDuration = totalDuration();
        return s;
    }
    virtual std::optional<PlaylistItem> currentItem(int index) const { return item(index); }

    // Append or insert the entries that files, folders, playlists and stream
    // addresses stand for (async).
    virtual void add(const QStringList& paths) = 0;
    virtual void insert(const QStringList& paths, int index) = 0;

    // Edits (async).
    virtual void swapItems(int a, int b) = 0;
    virtual void setSelected(bool selected, int index) = 0;
    virtual void removeSelected() = 0;
    virtual void cropSelected() = 0;
    virtual void randomize() = 0;
    virtual void reverseList() = 0;
    virtual void selectAll() = 0;
    virtual void deselectAll() = 0;
    virtual void invertSelection() = 0;
    virtual void clear() = 0;
    // Forgets what the selected entries know of their tracks (title, artist,
    // album, track number, duration) and reads their tags again.
    virtual void rebuildSelectedTitles() = 0;
    // Removes the local entries whose file does not exist.
    virtual void removeMissingFiles() = 0;
    // Has the file services delete the selected entries' files and removes
    // the entries of the files that are gone.
    virtual void physicallyRemoveSelected() = 0;
    // What a sort orders the entries by: the title, the file name (the last
    // path component), the whole path, the artist, the album, the track
    // number within the album, the length.
    enum class SortKey { title, fileName, path, artist, album, trackNumber, length };
    // Stable sort, ascending: texts in the media library's collation (the
    // locale's order; letter case only breaks ties), numbers by value;
    // entries without the field come first (async).
    virtual void sort(SortKey key) = 0;
    void sortByTitle() { sort(SortKey::title); }
    void sortByFilename() { sort(SortKey::fileName); }
    void sortByPathAndFilename() { sort(SortKey::path); }

    // Writes the HTML export of the list and opens it (async: the page is
    // made off the main thread, from the entries in when a fill runs). Main
    // thread.
    virtual void generateHtmlPlaylist() = 0;
};

} // namespace kavio
