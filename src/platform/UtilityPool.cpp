// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UtilityPool.h"

#include "platform/log/Logger.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace kavio {

using Pool = UtilityPool::Threads;

namespace {

thread_local Pool* tPool = nullptr;

constexpr auto idleTimeout = std::chrono::seconds(30);
constexpr int utilityNice = 10;

} // namespace

// Plain std primitives so the hand-over of every task is visible to
// thread checkers.
struct UtilityPool::Threads {
    // nice 0: the threads keep the priority of the thread that made the
    // pool. A thread takes its maker's nice value, and an unprivileged
    // process can't raise it again, so such a pool's threads are made by a
    // thread of its own (started here), never by the utility thread that
    // queued a task.
    explicit Threads(int nice)
        : nice(nice)
    {
        if (nice == 0)
            std::thread([this] { makeThreads(); }).detach();
    }

    const int nice;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable wanted;
    std::deque<std::function<void()>> tasks;
    int width = std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
    int threads = 0; // alive, or asked of the maker
    int idle = 0; // waiting for a task
    int blocked = 0; // inside a Blocking section
    int toMake = 0; // threads asked of the maker and not made yet

    // Called with the mutex held.
    void spawnIfNeeded()
    {
        const int busy = threads - idle - blocked;
        if (static_cast<int>(tasks.size()) > idle && busy + idle < width) {
            if (nice == 0) {
                ++threads;
                ++toMake;
                wanted.notify_one();
                return;
            }
            if (startThread())
                ++threads;
        }
    }

    bool startThread()
    {
        try {
            std::thread([this] { run(); }).detach();
            return true;
        } catch (const std::system_error& e) {
            // The task waits for a thread that is already there or the next one made.
            Logger("UtilityPool").error("Can't start a pool thread: %@", {e.what()});
            return false;
        }
    }

    // The maker of a normal pool's threads; runs for the life of the process.
    void makeThreads()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wanted.wait(lock, [&] { return toMake > 0; });
            --toMake;
            lock.unlock();
            const bool made = startThread();
            lock.lock();
            if (!made)
                --threads;
        }
    }

    void run()
    {
        tPool = this;
        // Lower this thread's own priority (Linux keeps nice values per thread).
        if (nice != 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            const bool got = work.wait_for(lock, idleTimeout,
                                           [&] { return !tasks.empty() || threads - blocked > width; });
            --idle;
            if (!got || tasks.empty()) {
                // Idle too long, or more threads than needed since a blocked one returned.
                --threads;
                return;
            }
            auto task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr; // release what it captured before taking the lock
            lock.lock();
        }
    }
};

namespace {

Pool& pool(UtilityPool::Priority priority = UtilityPool::Priority::Utility)
{
    // Leaked on purpose: static queues may still hand them work while the
    // program's statics are destroyed.
    static Pool* utility = new Pool(utilityNice);
    static Pool* normal = new Pool(0);
    return priority == UtilityPool::Priority::Normal ? *normal : *utility;
}

} // namespace

void UtilityPool::start(std::function<void()> task, Priority priority)
{
    auto& p = pool(priority);
    std::lock_guard lock(p.mutex);
    p.tasks.push_back(std::move(task));
    p.spawnIfNeeded();
    p.work.notify_one();
}

int UtilityPool::width()
{
    pool(Priority::Normal); // both pools are built together, before any queue
    return pool().width;
}

UtilityPool::Blocking::Blocking()
    : pool_(tPool)
{
    if (!pool_)
        return;
    auto& p = *static_cast<Pool*>(pool_);
    std::lock_guard lock(p.mutex);
    ++p.blocked;
    p.spawnIfNeeded();
}

UtilityPool::Blocking::~Blocking()
{
    if (!pool_)
        return;
    auto& p = *static_cast<Pool*>(pool_);
    std::lock_guard lock(p.mutex);
    --p.blocked;
    p.work.notify_all(); // a surplus idle thread may end now
}

} // namespace kavio
