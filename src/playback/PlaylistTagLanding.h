// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistTagReader.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace kavio {

class PlaylistEntries;
struct PlaylistItem;

// Where the play queue's tag reads land: the results a reading thread hands
// over wait here until one block of the queue writes them into the entries,
// so a reading thread never waits for the queue and a fill holding the queue
// never holds up the reads. Also says which entries are read and what a
// result writes into its entry.
//
// Threads: land() on the reading threads; take() and applied() in the
// queue's block that applies; pending() anywhere. The static members are
// pure (the entries are guarded by the queue's lock).
class PlaylistTagLanding {
public:
    using Request = PlaylistTagReader::Request;
    using Result = PlaylistTagReader::Result;

    // Keeps the results; true when no block is queued to apply them yet: the
    // caller queues one.
    bool land(std::vector<Result> results);
    // Up to `max` of the results landed so far, oldest first, for the block
    // that applies them. When none are left, that block counts as queued no
    // more; else `more` is set and the caller queues the next one.
    std::vector<Result> take(size_t max, bool& more);
    // `count` results taken have been written or dropped.
    void applied(size_t count) { landed_ -= static_cast<int>(count); }
    // Results landed and not applied yet.
    int pending() const { return landed_.load(); }

    // Whether an entry is read: a local one whose tags were not read, except
    // a sheet's track that has its title and length from the sheet.
    static bool needsRead(const PlaylistItem& item);
    // Writes a result into the entry it was read for: the tags' fields and
    // length replace what a playlist file or a stream gave (a given title
    // stays when the tags name neither artist nor title); a sheet's track
    // keeps its own fields and takes the rest of the file's length when it
    // has none; a file that can't be read leaves the entry as it was. True
    // when what the entry shows changed; false too when the result doesn't
    // land (the index is gone, an edit has put another file there since the
    // read started, or the tags were read since and the read was not asked
    // for whatever the entry held).
    static bool apply(PlaylistEntries& entries, const Result& result);

private:
    std::mutex mutex_;
    std::vector<Result> waiting_;
    // At most one block is queued to apply what waits.
    bool applyQueued_ = false;
    std::atomic<int> landed_{0};
};

} // namespace kavio
