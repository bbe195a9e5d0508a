// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GaplessAdvance.h"

#include "foundation/UrlUtil.h"
#include "playback/AudioEngine.h"
#include "playback/Playlist.h"
#include "platform/QtLogText.h"
#include "settings/Config.h"

#include <algorithm>

namespace kavio {

namespace {

// Entries that can't be opened passed over before the search gives up.
constexpr int kMostPassedOver = 64;

} // namespace

// Keeps one upcoming entry queued in the engine behind the playing stream and moves the playlist
// once that entry is heard. expect marks a stream as one to be followed, prepare searches ahead
// for an entry that opens, recheck repeats the search when the queue or settings no longer match,
// and takeOver advances the playlist. They share followed_, queued_ and exhausted_ under mutex_,
// which is not held during engine calls, so state is checked again afterwards where it may have
// changed.
GaplessAdvance::GaplessAdvance(AudioEngine& engine, Playlist& playlist, const Config& config)
    : engine_(engine)
    , playlist_(playlist)
    , config_(config)
{
}

bool GaplessAdvance::expect(uint64_t current, const PlaylistItem& item)
{
    // Cleared before the checks, so that a false return leaves followed_ at 0 and a later prepare
    // or recheck for this stream does nothing.
    forget();
    if (config_.common.playlistManuallyAdvanced || isRemoteURL(item.path))
        return false;
    if (!engine_.expectNext(current))
        return false;
    std::lock_guard lock(mutex_);
    followed_ = current;
    return true;
}

void GaplessAdvance::forget()
{
    std::lock_guard lock(mutex_);
    queued_.reset();
    followed_ = 0;
    exhausted_.reset();
}

std::optional<GaplessAdvance::Queued> GaplessAdvance::candidate(uint64_t current, int steps) const
{
    const std::optional<int> index = playlist_.following(steps);
    if (!index)
        return std::nullopt;
    const std::optional<PlaylistItem> item = playlist_.item(*index);
    // An empty result ends the search in prepare rather than skipping the entry: with an internet
    // stream next and a local file after it, nothing is queued.
    if (!item || isRemoteURL(item->path)) // a stream connects when its turn comes
        return std::nullopt;
    return Queued{current, *index, steps, *item, playlist_.shuffle(), playlist_.repeating()};
}

GaplessAdvance::QueueState GaplessAdvance::queueState() const
{
    return QueueState{playlist_.count(), playlist_.activeIndex(), playlist_.shuffle(), playlist_.repeating(),
                      config_.common.playlistManuallyAdvanced};
}

void GaplessAdvance::prepare(uint64_t current, const StillWanted& stillWanted)
{
    {
        std::lock_guard lock(mutex_);
        if (!current || followed_ != current)
            return;
        queued_.reset();
        exhausted_.reset();
    }
    // Taken before the search, so a queue edit made while files are being opened differs from the
    // stored state and the next recheck searches again.
    const QueueState state = queueState();
    // A queue of 3 gives at most 3 tries; one of 500 gives 65, the 64 that may be passed over and
    // one more.
    const int most = std::min(state.count, kMostPassedOver + 1);
    for (int steps = 1; steps <= most && !state.manual; ++steps) {
        if (!stillWanted())
            return;
        const std::optional<Queued> next = candidate(current, steps);
        if (!next)
            break;
        {
            // Known before it is linked: its join may come at once.
            std::lock_guard lock(mutex_);
            queued_ = next;
        }
        try {
            if (engine_.queueNext(current, next->item.path, next->item.beginOffset, next->item.duration) == 0) {
                // The current stream ended or changed meanwhile: its end takes it from here.
                std::lock_guard lock(mutex_);
                // The mutex was free during queueNext, so only an entry still tied to this stream
                // is dropped; one queued meanwhile for another stream stays.
                if (queued_ && queued_->follows == current)
                    queued_.reset();
            }
            return;
        } catch (const AudioEngineError& error) {
            {
                std::lock_guard lock(mutex_);
                queued_.reset();
            }
            if (!stillWanted() || engine_.streamSerial() != current)
                return; // stopped or replaced: not the file's fault
            log_.info("Passed over %@: %@", {next->item.path, error.localizedDescription()});
        }
    }
    // Reached when no candidate is left, the tries are used up or advance is manual; the returns
    // above leave exhausted_ empty.
    engine_.endWithoutNext(current);
    std::lock_guard lock(mutex_);
    exhausted_ = state;
}

bool GaplessAdvance::stillFollows(const Queued& queued) const
{
    if (config_.common.playlistManuallyAdvanced || playlist_.shuffle() != queued.shuffle ||
        playlist_.repeating() != queued.repeating)
        return false;
    // Looks the same number of steps ahead again. Offset and duration count because CUE tracks
    // share a path, and an index that went from 5 to 6 counts as a change even for the same file.
    const std::optional<Queued> now = candidate(queued.follows, queued.steps);
    return now && now->index == queued.index && now->item.path == queued.item.path &&
           now->item.beginOffset == queued.item.beginOffset && now->item.duration == queued.item.duration;
}

void GaplessAdvance::recheck(const StillWanted& stillWanted)
{
    const uint64_t current = engine_.streamSerial();
    std::optional<Queued> queued;
    std::optional<QueueState> exhausted;
    {
        std::lock_guard lock(mutex_);
        if (!current || followed_ != current)
            return;
        queued = queued_;
        exhausted = exhausted_;
    }
    // With neither an entry queued nor a failed search recorded, as after an interrupted prepare,
    // this is false and the search runs again.
    if (queued ? stillFollows(*queued) : exhausted && *exhausted == queueState())
        return;
    if (config_.common.playlistManuallyAdvanced) {
        engine_.endWithoutNext(current);
        std::lock_guard lock(mutex_);
        queued_.reset();
        exhausted_ = queueState();
        return;
    }
    // Taken away and waited for again; when the end was reached already,
    // the end of the track sorts it out.
    if (!engine_.expectNext(current))
        return;
    prepare(current, stillWanted);
}

std::optional<GaplessAdvance::TakenOver> GaplessAdvance::takeOver()
{
    std::optional<Queued> queued;
    {
        std::lock_guard lock(mutex_);
        queued = queued_;
    }
    // If stream 7 was playing when the entry was queued, the engine must now report 7 as the
    // stream its current one followed.
    if (!queued || !engine_.hasStream() || engine_.followedSerial() != queued->follows)
        return std::nullopt;
    const uint64_t current = engine_.streamSerial();
    {
        std::lock_guard lock(mutex_);
        queued_.reset();
        // The new stream counts as followed from here, so prepare accepts its serial without
        // another expect.
        followed_ = current;
    }
    // Passed over entries count as steps: if two failed to open and the third was queued, next()
    // runs three times.
    for (int i = 0; i < queued->steps; ++i)
        if (!playlist_.next())
            break;
    // An edit meanwhile moved the entries: the one heard is made active.
    const std::optional<int> active = playlist_.activeIndex();
    const std::optional<PlaylistItem> shown = active ? playlist_.item(*active) : std::nullopt;
    if (!shown || shown->path != queued->item.path) {
        const std::optional<PlaylistItem> at = playlist_.item(queued->index);
        if (at && at->path == queued->item.path)
            playlist_.setActiveIndex(queued->index);
    }
    return TakenOver{queued->item, current};
}

} // namespace kavio
