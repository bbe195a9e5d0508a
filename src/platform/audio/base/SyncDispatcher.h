// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/base/KavioAudioTypes.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace kavio::audio {

// Holds every sync and runs their callbacks on one thread of its own, in
// the order the events were posted. Events of a sync removed before its
// turn are dropped. Process-wide; any thread may use it.
class SyncDispatcher {
public:
    static SyncDispatcher& instance();

    KA_HSYNC add(uint32_t channel, uint32_t type, uint64_t param, KA_SYNCPROC proc, void* user);
    bool remove(uint32_t channel, KA_HSYNC sync);
    // Removes a channel's syncs; unless called from the callback thread,
    // waits until none of its callbacks is running.
    void removeChannel(uint32_t channel);
    // Posts `type` events of a channel with `data`.
    void fire(uint32_t channel, uint32_t type, uint32_t data);
    // Posts the channel's position syncs whose byte position lies in (from, to].
    void firePositions(uint32_t channel, uint64_t from, uint64_t to);
    // Waits until every event posted so far has been handled (not from the
    // callback thread). For KA_Free.
    void drain();

private:
    SyncDispatcher() = default;
    struct Sync {
        uint32_t channel;
        uint32_t type;
        uint64_t param;
        KA_SYNCPROC proc;
        void* user;
        bool onetime;
    };
    struct Event {
        KA_HSYNC sync;
        uint32_t channel;
        uint32_t data;
    };
    void run();
    void startLocked();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::map<KA_HSYNC, Sync> syncs_;
    std::deque<Event> queue_;
    uint32_t runningChannel_ = 0;
    bool started_ = false;
    std::thread::id threadId_;
    uint64_t posted_ = 0;
    uint64_t handled_ = 0;
};

} // namespace kavio::audio
