// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace kavio {

// The one thread pool behind every dispatch and operation queue. Its
// threads run at low ("utility") priority. It keeps about one thread per
// core busy; threads that block waiting on other queued work (see
// `Blocking`) do not count, so waiting blocks never starve the work they
// wait for. Idle threads end after a while. Used by the queues only.
class UtilityPool {
public:
    // Starts `task` on a pool thread. May be called from any thread.
    static void start(std::function<void()> task);

    // Whether the calling thread is one of the pool's.
    static bool onPoolThread();

    // Threads the pool keeps busy at once (not counting blocked ones).
    static int width();

    // Held while a pool thread blocks waiting on other queued work: the pool
    // may start another thread meanwhile. Does nothing on other threads.
    class Blocking {
    public:
        Blocking();
        ~Blocking();
        Blocking(const Blocking&) = delete;
        Blocking& operator=(const Blocking&) = delete;

    private:
        bool released_;
    };
};

} // namespace kavio
