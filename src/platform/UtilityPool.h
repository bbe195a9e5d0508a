// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace kavio {

// The thread pools behind every dispatch and operation queue. The threads
// of the utility pool run at low ("utility") priority; those of the normal
// pool at the process's own, for the queues whose blocks hold what the main
// thread waits for (a lock it takes, an event it is posted), so the main
// thread never waits for a thread the scheduler puts last. Each pool keeps
// about one thread per core busy; threads that block waiting on other queued
// work (see `Blocking`) do not count, so waiting blocks never starve the
// work they wait for. Idle threads end after a while. Used by the queues only.
class UtilityPool {
public:
    enum class Priority { Utility, Normal };
    // One pool's threads and tasks (UtilityPool.cpp).
    struct Threads;

    // Starts `task` on a thread of the pool of that priority. May be called
    // from any thread.
    static void start(std::function<void()> task, Priority priority = Priority::Utility);

    // Threads each pool keeps busy at once (not counting blocked ones).
    static int width();

    // Held while a pool thread blocks waiting on other queued work: its pool
    // may start another thread meanwhile. Does nothing on other threads.
    class Blocking {
    public:
        Blocking();
        ~Blocking();
        Blocking(const Blocking&) = delete;
        Blocking& operator=(const Blocking&) = delete;

    private:
        Threads* pool_;
    };
};

} // namespace kavio
