// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace kavio {

// What waits on the play queue's dispatch queue, counted so that its reads
// can tell whether they may answer at once: the edits in all, the short ones
// among them, the large fills and the appending ones among those. A kind is
// counted before the edit and uncounted before it, so a read that meets the
// counts half changed takes the waiting path. Lock-free; any thread.
class PlaylistEditTally {
public:
    // An edit queued: a large fill (appending or not) or a short edit.
    void queued(bool large, bool appending);
    // The same edit done.
    void done(bool large, bool appending);
    // A running fill counted as appending, or no longer.
    void appendStarted() { ++appends_; }
    void appendEnded() { --appends_; }

    // Nothing is queued.
    bool none() const { return edits_.load() == 0; }
    // Every edit queued is a large fill that appends.
    bool onlyAppends() const;
    // Every edit queued is a large fill.
    bool onlyFills() const;
    // No edit is queued but large fills.
    bool noShortEdits() const { return shortEdits_.load() == 0; }
    // A large fill is queued, or nothing at all.
    bool fillsOrNothing() const { return fills_.load() > 0 || edits_.load() == 0; }

private:
    std::atomic<int> edits_{0};
    std::atomic<int> shortEdits_{0};
    std::atomic<int> fills_{0};
    std::atomic<int> appends_{0};
};

} // namespace kavio
