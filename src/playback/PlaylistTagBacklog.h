// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistTagReader.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace kavio {

class PlaylistEntries;

// The entries of the play queue whose tags are still to be asked for, as
// ranges of indexes: a million entries waiting cost a few bytes, not a
// million requests with their paths. The queue hands the tag reader a
// window of requests at a time from here and tops it up as results come
// in, so what waits to be read stays small however large a fill is.
//
// Threads: every member may be called from any thread (a mutex of its own);
// take() reads the entries, so its caller holds the entries' lock.
class PlaylistTagBacklog {
public:
    // The entries from `from` to `to` are to be asked for, after the others.
    void add(size_t from, size_t to);
    // Every entry, from 0 to `count`, is to be asked for (and nothing else).
    void reset(size_t count);
    void clear();
    // The requests of up to `max` entries that need a read
    // (PlaylistTagLanding::needsRead), in order; the entries looked at leave
    // the backlog.
    std::vector<PlaylistTagReader::Request> take(const PlaylistEntries& entries, size_t max);
    // Entries not looked at yet.
    size_t size() const { return size_.load(); }

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<size_t, size_t>> ranges_;
    std::atomic<size_t> size_{0};
};

} // namespace kavio
