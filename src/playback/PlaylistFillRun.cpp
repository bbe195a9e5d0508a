// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistFillRun.h"

#include "playback/PlaylistManager.h"

#include <algorithm>

namespace kavio {

namespace {

// Entries a fill puts in per step: small enough that the windows' reads
// never wait long for the lock, large enough that a million entries take
// few steps.
constexpr size_t fillSlice = 8192;
// The first slice is smaller, so the tag reads start early; each next one
// doubles up to fillSlice.
constexpr size_t firstFillSlice = 512;

} // namespace

PlaylistFillRun::PlaylistFillRun(PlaylistManager& queue, std::shared_ptr<std::atomic<bool>> alive, Request request)
    : queue_(queue)
    , alive_(std::move(alive))
    , request_(std::move(request))
    , slice_(firstFillSlice)
{
}

PlaylistFillRun::~PlaylistFillRun()
{
    if (countedAtEnd_)
        queue_.tally_.appendEnded();
    queue_.tally_.done(request_.large, request_.appending);
}

bool PlaylistFillRun::cancelled() const
{
    return !alive_->load() || queue_.fillGeneration_.load() != request_.generation;
}

bool PlaylistFillRun::listingCancelled() const
{
    return cancelled() || (request_.cuttable && queue_.fillListingGeneration_.load() != request_.listingGeneration);
}

void PlaylistFillRun::run()
{
    if (cancelled())
        return;
    placeEntries();
    // The entries go in a slice at a time as they are found, so the first
    // ones (and their tag reads) don't wait for the end of a long playlist
    // or folder.
    queue_.maker_.makeItems(
        request_.paths, [this] { return listingCancelled(); }, parts());
    if (!found_.empty())
        putIn();
    if (done_ == 0 && !cancelled())
        queue_.tell();
    if (cancelled())
        return;
    orderAfterFill();
    if (!atEnd_)
        queue_.readMissingTags();
    if (request_.index && before_ == 0)
        queue_.setActiveIndex(0);
}

void PlaylistFillRun::placeEntries()
{
    before_ = queue_.entries_.size();
    at_ = request_.index ? std::min(static_cast<size_t>(std::max(*request_.index, 0)), before_) : before_;
    // An insert at the end moves no entry: it fills like an append, reading
    // tags as the entries go in.
    atEnd_ = at_ == before_;
    if (!atEnd_) {
        // Entries after the insertion point move: reads under way are asked
        // again once every entry is in.
        queue_.tagReader_.cancel();
        queue_.backlog_.clear();
        if (request_.appending) {
            // Taken for an append when it was queued; the reads of the
            // entries in don't answer at once after all.
            request_.appending = false;
            queue_.tally_.appendEnded();
        }
    }
    countedAtEnd_ = atEnd_ && !request_.appending && request_.large;
    if (countedAtEnd_)
        queue_.tally_.appendStarted();
}

bool PlaylistFillRun::putIn()
{
    if (cancelled())
        return false;
    const size_t n = found_.size();
    slice_ = std::min(fillSlice, slice_ * 2);
    queue_.letWindowsRead();
    {
        std::unique_lock lock(queue_.itemsLock_);
        queue_.entries_.insert(at_ + done_, std::move(found_));
        if (atEnd_) {
            queue_.backlog_.add(at_ + done_, at_ + done_ + n);
            queue_.topUpTagReads();
        }
        queue_.tell();
    }
    found_.clear();
    // The titles read meanwhile go in between slices, not all after the fill.
    queue_.applyLandedTagResults();
    done_ += n;
    if (queue_.fillSliceCallback_)
        queue_.fillSliceCallback_(done_);
    return true;
}

PlaylistFormat::Parts PlaylistFillRun::parts()
{
    PlaylistFormat::Parts parts;
    parts.expect = [this](size_t more) {
        // Room for a long playlist's entries is made once, before they go
        // in, not by growing the list under the lock (`more` counts those
        // after the part in hand).
        queue_.letWindowsRead();
        std::unique_lock lock(queue_.itemsLock_);
        queue_.entries_.reserve(queue_.entries_.size() + found_.size() + more + PlaylistItemMaker::partSize);
    };
    parts.take = [this](std::vector<PlaylistItem>& part) {
        if (found_.empty())
            found_ = std::move(part);
        else
            found_.insert(found_.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        if (found_.size() >= slice_ && !putIn())
            return false;
        return !listingCancelled();
    };
    return parts;
}

void PlaylistFillRun::orderAfterFill()
{
    // The new shuffled order is made outside the lock (a step taken during
    // the fill reads it too, and a large list takes a while to shuffle); a
    // step that moved the active entry meanwhile has it made again inside.
    // Without an active entry a large fill's order is kept as a spare, for
    // the active-index write that comes next (so that edit doesn't shuffle
    // the whole list under the lock).
    std::optional<int> active;
    size_t count = 0;
    {
        const auto lock = queue_.lockForWindows();
        count = queue_.entries_.size();
        active = queue_.entries_.flaggedCachedActive();
    }
    std::vector<int> order;
    if (active)
        order = PlaylistShuffleOrder::shuffled(count, *active);
    else if (request_.large)
        order = PlaylistShuffleOrder::permutation(count);
    queue_.letWindowsRead();
    std::unique_lock lock(queue_.itemsLock_);
    PlaylistShuffleOrder& shuffled = queue_.shuffled_;
    shuffled.reset();
    if (active && queue_.entries_.size() == count && queue_.entries_.isActive(static_cast<size_t>(*active))) {
        shuffled.adopt(std::move(order));
    } else {
        if (!active)
            shuffled.keepSpare(std::move(order));
        shuffled.prepare(queue_.entries_.size(), queue_.entries_.firstActive());
    }
}

} // namespace kavio
