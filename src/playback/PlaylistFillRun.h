// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"
#include "playback/PlaylistItem.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kavio {

class PlaylistManager;

// One fill of the play queue (add, insert, the saved queue's restore), run
// inside its barrier block of the queue. Its steps: find where the entries
// go (placeEntries()), list the paths and put their entries in a slice at a
// time as they are found (putIn()), then make the shuffled order for the
// new list (orderAfterFill()). Destroyed at the end of the block, it counts
// the fill as no longer queued. PlaylistManager's own part: it reaches the
// entries, their lock and the tag reads through it.
class PlaylistFillRun {
public:
    // What the fill was asked for, as it was when queued.
    struct Request {
        QStringList paths;
        std::optional<int> index; // none appends
        bool cuttable = true; // cancelFills() cuts it
        uint64_t generation = 0;
        uint64_t listingGeneration = 0;
        bool large = false; // counted as a fill, not a short edit
        bool appending = false; // counted as an appending fill
    };

    PlaylistFillRun(PlaylistManager& queue, std::shared_ptr<std::atomic<bool>> alive, Request request);
    ~PlaylistFillRun();
    PlaylistFillRun(const PlaylistFillRun&) = delete;
    PlaylistFillRun& operator=(const PlaylistFillRun&) = delete;

    void run();

private:
    bool cancelled() const;
    bool listingCancelled() const;
    // Where the entries go; an insert before the end has the tag reads
    // under way asked again later (the entries after it move).
    void placeEntries();
    // Puts the entries found so far in; false when the fill was dropped.
    bool putIn();
    // Where the listing hands the entries it finds.
    PlaylistFormat::Parts parts();
    // The shuffled order for the list as the fill left it.
    void orderAfterFill();

    PlaylistManager& queue_;
    std::shared_ptr<std::atomic<bool>> alive_;
    Request request_;
    // An insert at the end, counted as an appending fill while it runs.
    bool countedAtEnd_ = false;
    size_t before_ = 0;
    size_t at_ = 0;
    bool atEnd_ = false;
    size_t done_ = 0;
    size_t slice_;
    std::vector<PlaylistItem> found_;
};

} // namespace kavio
