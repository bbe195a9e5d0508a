// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/base/SyncDispatcher.h"

#include "platform/audio/base/HandleCounter.h"

namespace kavio::audio {

// Callers register syncs and post events; one detached thread, started by the first add, runs the
// matching callbacks. fire and firePositions queue one event per matching sync under mutex_, and
// run looks the sync up again when its turn comes, so a removal in between takes effect. posted_
// and handled_ count events in and out, which tells drain when to stop waiting.
SyncDispatcher& SyncDispatcher::instance()
{
    // Never destroyed: callbacks may still be queued while the process exits.
    static auto* dispatcher = new SyncDispatcher();
    return *dispatcher;
}

// Needs mutex_ held. The new thread blocks on it in run until the caller lets go, so threadId_ is
// set before any callback runs.
void SyncDispatcher::startLocked()
{
    if (started_)
        return;
    started_ = true;
    std::thread t([this] { run(); });
    threadId_ = t.get_id();
    t.detach();
}

KA_HSYNC SyncDispatcher::add(uint32_t channel, uint32_t type, uint64_t param, KA_SYNCPROC proc, void* user)
{
    std::lock_guard lock(mutex_);
    startLocked();
    const KA_HSYNC h = nextHandle();
    // The one-time flag is split off because fire and firePositions compare the type for equality.
    syncs_[h] = Sync{channel, type & ~KA_SYNC_ONETIME, param, proc, user, (type & KA_SYNC_ONETIME) != 0};
    return h;
}

bool SyncDispatcher::remove(uint32_t channel, KA_HSYNC sync)
{
    std::lock_guard lock(mutex_);
    auto it = syncs_.find(sync);
    if (it == syncs_.end() || it->second.channel != channel)
        return false;
    syncs_.erase(it);
    return true;
}

void SyncDispatcher::removeChannel(uint32_t channel)
{
    std::unique_lock lock(mutex_);
    for (auto it = syncs_.begin(); it != syncs_.end();)
        it = it->second.channel == channel ? syncs_.erase(it) : std::next(it);
    // A callback that waited here would wait for its own end.
    if (std::this_thread::get_id() == threadId_)
        return;
    idle_.wait(lock, [&] { return runningChannel_ != channel; });
}

void SyncDispatcher::fire(uint32_t channel, uint32_t type, uint32_t data)
{
    std::lock_guard lock(mutex_);
    bool any = false;
    for (const auto& [h, s] : syncs_)
        if (s.channel == channel && s.type == type) {
            queue_.push_back(Event{h, channel, data});
            ++posted_;
            any = true;
        }
    if (any)
        cv_.notify_one();
}

void SyncDispatcher::firePositions(uint32_t channel, uint64_t from, uint64_t to)
{
    std::lock_guard lock(mutex_);
    bool any = false;
    // A position on the edge fires once: 2000 lies in (1000, 2000] but not in (2000, 3000].
    for (const auto& [h, s] : syncs_)
        if (s.channel == channel && s.type == KA_SYNC_POS && s.param > from && s.param <= to) {
            queue_.push_back(Event{h, channel, 0});
            ++posted_;
            any = true;
        }
    if (any)
        cv_.notify_one();
}

void SyncDispatcher::drain()
{
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == threadId_)
        return;
    const uint64_t target = posted_;
    idle_.wait(lock, [&] { return handled_ >= target; });
}

void SyncDispatcher::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return !queue_.empty(); });
        Event e = queue_.front();
        queue_.pop_front();
        auto it = syncs_.find(e.sync);
        if (it != syncs_.end()) {
            // Copied because the callback runs unlocked and may remove this very sync.
            Sync s = it->second;
            // Erased before the call, so a second event already queued for it is dropped.
            if (s.onetime)
                syncs_.erase(it);
            runningChannel_ = e.channel;
            lock.unlock();
            s.proc(e.sync, e.channel, e.data, s.user);
            lock.lock();
            runningChannel_ = 0;
        }
        // Dropped events count too, or drain would never reach its target.
        ++handled_;
        idle_.notify_all();
    }
}

} // namespace kavio::audio
