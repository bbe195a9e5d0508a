// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"
#include "platform/log/Logger.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace kavio {

class AudioEngine;
class Playlist;
struct Config;

// The entry that follows the playing one without a user action (the next
// in the queue's order, shuffle and repeat as they are; CUE tracks of one
// file too) is opened while the current one plays and queued in the
// engine, so that its first sample follows the last one of the current
// stream; when it is heard, the play queue moves to it. An entry that
// can't be opened is passed over, as a failed open is, and the one after
// it follows. Nothing follows with manual advance, an internet stream
// playing or following, or at the end of the queue.
//
// Used by the host (CoreApi): prepare and recheck on its play worker,
// takeOver on the library's callback thread at a track's end, forget
// anywhere. The engine, queue and settings must outlive it.
class GaplessAdvance {
public:
    // Whether the current stream wants to go on without a stop.
    using StillWanted = std::function<bool()>;

    GaplessAdvance(AudioEngine& engine, Playlist& playlist, const Config& config);

    // Before the stream `current` (an engine serial) of `item` starts:
    // whether it will be followed. The engine then has a clock of the
    // library's own wait for the follower at its end.
    bool expect(uint64_t current, const PlaylistItem& item);
    // Opens and queues the entry that follows the current stream `current`.
    void prepare(uint64_t current, const StillWanted& stillWanted);
    // The queue, its order or the settings may have changed: when the entry
    // queued no longer follows, the one that does now is queued instead.
    void recheck(const StillWanted& stillWanted);
    // At the end of a track: when the queued stream took over (it is heard
    // now), moves the queue to its entry and returns it with the stream's
    // serial (to prepare its follower); none when the track ended without one.
    struct TakenOver {
        PlaylistItem item;
        uint64_t current = 0;
    };
    std::optional<TakenOver> takeOver();
    // A new play request: what was queued is no longer followed.
    void forget();

private:
    // What was queued, and for which stream.
    struct Queued {
        uint64_t follows = 0; // the serial of the stream it follows
        int index = -1;
        int steps = 1; // next() calls to reach it (entries passed over count)
        PlaylistItem item;
        bool shuffle = false;
        bool repeating = false;
    };
    // The entry `steps` ahead of the active one, when it can follow.
    std::optional<Queued> candidate(uint64_t current, int steps) const;
    bool stillFollows(const Queued& queued) const;
    // What decides the follower, as a prepare that found none saw it: a
    // recheck tries again only when it changed.
    struct QueueState {
        int count = 0;
        std::optional<int> active;
        bool shuffle = false;
        bool repeating = false;
        bool manual = false;
        bool operator==(const QueueState&) const = default;
    };
    QueueState queueState() const;

    Logger log_{"GaplessAdvance"};
    AudioEngine& engine_;
    Playlist& playlist_;
    const Config& config_;
    mutable std::mutex mutex_;
    uint64_t followed_ = 0; // the stream that is to be followed
    std::optional<Queued> queued_;
    std::optional<QueueState> exhausted_;
};

} // namespace kavio
