// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OperationQueue.h"

#include "platform/QtLogText.h"
#include "platform/UtilityPool.h"
#include "platform/log/Logger.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace kavio {

namespace {

// Runs operations on the shared utility pool, at most a set number at a time for each queue.
// Waiting operations sit in a first-in, first-out list; startable() moves as many as fit out of it
// under the mutex, and launch() hands them to the pool after the mutex is released. Each one that
// finishes frees its place and launches what may follow, so the queue needs no thread of its own.
// The state is shared with the running tasks, which keep it alive.
const Logger& log()
{
    static const Logger logger{"OperationQueue"};
    return logger;
}

// The queue whose operation this thread is running, or null; it lets a wait notice that it would
// wait for itself.
thread_local const OperationQueue::State* tCurrentQueue = nullptr;

} // namespace

struct OperationQueue::State {
    mutable std::mutex mutex;
    std::condition_variable idle;
    QString name;
    int maxCount = defaultMaxConcurrentOperationCount;
    std::deque<std::function<void()>> pending;
    int running = 0;

    // A count of zero or less means one operation per processor, and at least one, so that the
    // queue can always advance.
    int width() const { return maxCount > 0 ? maxCount : std::max(1, QThread::idealThreadCount()); }

    // Called with the mutex held.
    std::vector<std::function<void()>> startable()
    {
        // Places are counted here, before the pool gets the work, so two callers can't fill the
        // same one. With a limit of 2, one running and three pending, one operation is taken and
        // running becomes 2.
        std::vector<std::function<void()>> ready;
        while (!pending.empty() && running < width()) {
            ready.push_back(std::move(pending.front()));
            pending.pop_front();
            ++running;
        }
        return ready;
    }

    static void launch(const std::shared_ptr<State>& self, std::vector<std::function<void()>> ready)
    {
        for (auto& operation : ready) {
            UtilityPool::start([self, operation = std::move(operation)] {
                const State* outer = tCurrentQueue;
                tCurrentQueue = self.get();
                // An exception must not skip the bookkeeping below: running would stay too high
                // and waiters would never wake.
                try {
                    operation();
                } catch (const std::exception& e) {
                    log().error("An operation on queue %@ threw: %@", {self->name, e.what()});
                } catch (...) {
                    log().error("An operation on queue %@ threw", {self->name});
                }
                tCurrentQueue = outer;
                std::vector<std::function<void()>> next;
                {
                    std::lock_guard lock(self->mutex);
                    --self->running;
                    next = self->startable();
                    if (self->running == 0 && self->pending.empty())
                        self->idle.notify_all();
                }
                launch(self, std::move(next));
            });
        }
    }
};

OperationQueue::OperationQueue(const QString& name)
    : state_(std::make_shared<State>())
{
    UtilityPool::width(); // the pool is built first so it outlives every queue
    state_->name = name;
}

// Pending operations are dropped first, so the wait covers just those already started, which are
// not interrupted.
OperationQueue::~OperationQueue()
{
    cancelAllOperations();
    waitUntilAllOperationsAreFinished();
}

QString OperationQueue::name() const
{
    std::lock_guard lock(state_->mutex);
    return state_->name;
}

void OperationQueue::setName(const QString& name)
{
    std::lock_guard lock(state_->mutex);
    state_->name = name;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->maxCount;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(state_->mutex);
        state_->maxCount = count > 0 ? count : defaultMaxConcurrentOperationCount;
        // A higher limit starts pending work at once. A lower one stops nothing: with 4 running
        // and a new limit of 2, three must end before another starts.
        ready = state_->startable();
    }
    State::launch(state_, std::move(ready));
}

void OperationQueue::addOperation(std::function<void()> operation)
{
    if (!operation)
        return;
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(state_->mutex);
        state_->pending.push_back(std::move(operation));
        ready = state_->startable();
    }
    State::launch(state_, std::move(ready));
}

void OperationQueue::cancelAllOperations()
{
    // Declared before the lock so that it is destroyed after it; a dropped operation's captures
    // may then call this queue without a deadlock.
    std::deque<std::function<void()>> dropped; // destroyed outside the lock
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->pending);
    // With operations still running, the last of them wakes the waiters instead.
    if (state_->running == 0)
        state_->idle.notify_all();
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->running + static_cast<int>(state_->pending.size());
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    // The calling operation counts as running until it returns, so waiting here would never end.
    if (tCurrentQueue == state_.get()) {
        log().error("Queue %@ waited on from one of its own operations", {state_->name});
        return;
    }
    UtilityPool::Blocking blocking;
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->running == 0 && state_->pending.empty(); });
}

} // namespace kavio
