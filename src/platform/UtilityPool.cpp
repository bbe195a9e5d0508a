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

namespace {

thread_local bool tPoolThread = false;

constexpr auto idleTimeout = std::chrono::seconds(30);
constexpr int utilityNice = 10;

// Plain std primitives so the hand-over of every task is visible to
// thread checkers.
struct Pool {
    std::mutex mutex;
    std::condition_variable work;
    std::deque<std::function<void()>> tasks;
    int width = std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
    int threads = 0; // alive
    int idle = 0; // waiting for a task
    int blocked = 0; // inside a Blocking section

    // Called with the mutex held.
    void spawnIfNeeded()
    {
        const int busy = threads - idle - blocked;
        if (static_cast<int>(tasks.size()) > idle && busy + idle < width) {
            try {
                std::thread([this] { run(); }).detach();
                ++threads;
            } catch (const std::system_error& e) {
                // The task waits for a thread that is already there or the next one made.
                Logger("UtilityPool").error("Can't start a pool thread: %@", {e.what()});
            }
        }
    }

    void run()
    {
        tPoolThread = true;
        // Lower this thread's own priority (Linux keeps nice values per thread).
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), utilityNice);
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

Pool& pool()
{
    // Leaked on purpose: static queues may still hand it work while the
    // program's statics are destroyed.
    static Pool* instance = new Pool;
    return *instance;
}

} // namespace

void UtilityPool::start(std::function<void()> task)
{
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    p.tasks.push_back(std::move(task));
    p.spawnIfNeeded();
    p.work.notify_one();
}

bool UtilityPool::onPoolThread() { return tPoolThread; }

int UtilityPool::width() { return pool().width; }

UtilityPool::Blocking::Blocking()
    : released_(tPoolThread)
{
    if (!released_)
        return;
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    ++p.blocked;
    p.spawnIfNeeded();
}

UtilityPool::Blocking::~Blocking()
{
    if (!released_)
        return;
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    --p.blocked;
    p.work.notify_all(); // a surplus idle thread may end now
}

} // namespace kavio
