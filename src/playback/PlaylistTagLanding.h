// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistTagReader.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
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
    // Everything landed so far, for the block that applies it (which then
    // counts as queued no more).
    std::vector<Result> take();
    // `count` results taken have been written or dropped.
    void applied(size_t count) { landed_ -= static_cast<int>(count); }
    // Results landed and not applied yet.
    int pending() const { return landed_.load(); }

    // Whether an entry is read: a local one without a title, or a sheet's
    // track without a length.
    static bool needsRead(const PlaylistItem& item);
    // The reads of the entries from `from` to `to` that need one.
    static std::vector<Request> requests(const PlaylistEntries& entries, size_t from, size_t to);
    // Writes a result into the entry it was read for; false when it doesn't
    // land: the index is gone, an edit has put another file there since the
    // read started, or a title written since stays.
    static bool apply(PlaylistEntries& entries, const Result& result);

    // The title an entry gets from its file's artist and title tags:
    // "artist - title" when it has either, else the file name without its
    // extension.
    static QString displayTitle(const std::optional<QString>& artist, const std::optional<QString>& title,
                                const QString& path);

private:
    std::mutex mutex_;
    std::vector<Result> waiting_;
    // At most one block is queued to apply what waits.
    bool applyQueued_ = false;
    std::atomic<int> landed_{0};
};

} // namespace kavio
