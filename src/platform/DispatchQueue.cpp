// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DispatchQueue.h"

#include "platform/QtLogText.h"
#include "platform/UtilityPool.h"
#include "platform/log/Logger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <stdexcept>
#include <mutex>
#include <optional>
#include <vector>

namespace kavio {

namespace {

// Runs blocks in queue order on a shared thread pool, or on the application's thread for the main
// queue. Each queue has a State whose mutex guards the pending items and the count of running
// ones. enqueue and runSync add an item, and startable takes from the front whatever may start
// now. launch passes asynchronous blocks to UtilityPool, while a synchronous caller is given its
// turn and runs the block on its own thread. Each item that startable takes must be followed by
// one call of finished, which frees its place and starts the successors.
const Logger& log()
{
    static const Logger logger{"DispatchQueue"};
    return logger;
}

std::string describe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

// Shared with the pool tasks, which may outlive the DispatchQueue object. The main queue uses only
// pending and the mutex: running stays 0 and startable isn't called for it.
struct DispatchQueue::State {
    struct Item {
        std::function<void()> block; // empty for a synchronous caller's turn
        bool barrier = false;
        bool* turn = nullptr; // set when a synchronous caller may run
    };

    QString name;
    Kind kind = Kind::Serial;
    Priority priority = Priority::Utility;
    bool isMain = false;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> pending;
    // Items started but not yet finished, synchronous callers included. While exclusiveRunning is
    // true this is 1.
    int running = 0;
    bool exclusiveRunning = false;

    // The queues whose blocks the current thread is running, innermost last.
    static std::vector<const State*>& current()
    {
        // A stack, because blocks nest: a block on A that calls synchronously into B leaves A, B
        // here, and isCurrent holds for both, so a call back into A is noticed too.
        thread_local std::vector<const State*> stack;
        return stack;
    }

    bool isCurrent() const
    {
        if (isMain) {
            auto* app = QCoreApplication::instance();
            return app && QThread::currentThread() == app->thread();
        }
        const auto& stack = current();
        return std::find(stack.begin(), stack.end(), this) != stack.end();
    }

    class Entered {
    public:
        explicit Entered(const State* s) { current().push_back(s); }
        ~Entered() { current().pop_back(); }
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;
    };

    // Starts every block that may start now. Called with the mutex held;
    // returns the blocks to hand to the pool once it is released.
    std::vector<Item> startable()
    {
        std::vector<Item> ready;
        while (!pending.empty() && !exclusiveRunning) {
            Item& front = pending.front();
            // An exclusive item needs the queue to itself, and looking only at the front keeps the
            // order. With two blocks running and a barrier, x and y pending on a concurrent queue,
            // nothing starts; when both have ended the barrier starts alone, and after it x and y
            // together.
            const bool exclusive = kind == Kind::Serial || front.barrier;
            if (exclusive && running > 0)
                break;
            Item item = std::move(front);
            pending.pop_front();
            ++running;
            exclusiveRunning = exclusive;
            if (item.turn) {
                *item.turn = true;
                // Several threads may wait on this one condition, each for its own flag, so
                // notify_one could wake the wrong one.
                changed.notify_all();
            } else {
                item.barrier = exclusive; // tells the pool task what to release
                ready.push_back(std::move(item));
            }
            if (exclusive)
                break;
        }
        return ready;
    }

    static void launch(const std::shared_ptr<State>& self, std::vector<Item> ready)
    {
        const UtilityPool::Priority priority = self->priority == Priority::Normal ? UtilityPool::Priority::Normal
                                                                                  : UtilityPool::Priority::Utility;
        for (auto& item : ready) {
            UtilityPool::start(
                [self, block = std::move(item.block), exclusive = item.barrier] {
                    {
                        Entered entered(self.get());
                        try {
                            block();
                        } catch (...) {
                            log().error("A block on queue %@ threw: %@",
                                        {self->name, describe(std::current_exception())});
                        }
                    }
                    // Reached after a throwing block as well; otherwise running would never drop
                    // and the queue would stall. Entered has already been left by then.
                    finished(self, exclusive);
                },
                priority);
        }
    }

    static void finished(const std::shared_ptr<State>& self, bool exclusive)
    {
        std::vector<Item> ready;
        {
            std::lock_guard lock(self->mutex);
            --self->running;
            if (exclusive)
                self->exclusiveRunning = false;
            // Successors start under the same lock, before the idle test: a synchronous caller
            // given its turn here counts as running and keeps waitUntilIdle waiting.
            ready = self->startable();
            if (self->running == 0 && self->pending.empty())
                self->changed.notify_all();
        }
        launch(self, std::move(ready));
    }

    // The main queue keeps its blocks in `pending` too and posts one event
    // per block that runs the oldest one: the events keep the order, and the
    // hand-over goes through our own mutex. False without an application.
    static bool postToMain(const std::shared_ptr<State>& self, std::function<void()> block)
    {
        auto* app = QCoreApplication::instance();
        if (!app) {
            log().error("No application: block for the main queue dropped");
            return false;
        }
        {
            std::lock_guard lock(self->mutex);
            // Pushed before the event is posted, or the event could run first, find pending empty
            // and leave the block behind.
            self->pending.push_back({std::move(block), false, nullptr});
        }
        // The event carries nothing: what it runs is handed over through
        // `pending` and its mutex alone.
        QMetaObject::invokeMethod(
            app, [] { runOldestOnMain(); }, Qt::QueuedConnection);
        return true;
    }

    static void runOldestOnMain()
    {
        State& self = *DispatchQueue::main().state_;
        std::function<void()> next;
        {
            std::lock_guard lock(self.mutex);
            if (self.pending.empty())
                return;
            // Takes the oldest block, not necessarily the one this event was posted for: if two
            // threads push A, then B, but post in the other order, A still runs first.
            next = std::move(self.pending.front().block);
            self.pending.pop_front();
        }
        next();
    }

    void waitUntilIdle()
    {
        UtilityPool::Blocking blocking;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == 0 && pending.empty(); });
    }
};

DispatchQueue::DispatchQueue(const QString& name, Kind kind, Priority priority)
    : state_(std::make_shared<State>())
{
    UtilityPool::width(); // the pools are built first so they outlive every queue
    state_->name = name;
    state_->kind = kind;
    state_->priority = priority;
}

DispatchQueue::DispatchQueue(const std::string& name, Kind kind)
    : DispatchQueue(QString::fromStdString(name), kind)
{
}

DispatchQueue::DispatchQueue(const char* name, Kind kind)
    : DispatchQueue(QString::fromUtf8(name), kind)
{
}

DispatchQueue::DispatchQueue(MainTag)
    : state_(std::make_shared<State>())
{
    state_->name = QStringLiteral("main");
    state_->kind = Kind::Serial;
    state_->isMain = true;
}

DispatchQueue::~DispatchQueue()
{
    // Blocks of the main queue wait for the event loop, not for the pool; waiting for them here
    // could last for ever once that loop has ended.
    if (state_->isMain)
        return;
    if (state_->isCurrent()) {
        log().error("Queue %@ destroyed from one of its own blocks", {state_->name});
        return; // pool tasks hold the state; they finish on their own
    }
    state_->waitUntilIdle();
}

DispatchQueue& DispatchQueue::utility()
{
    static DispatchQueue queue(QStringLiteral("utility"), Kind::Concurrent);
    return queue;
}

DispatchQueue& DispatchQueue::main()
{
    static DispatchQueue queue{MainTag{}};
    return queue;
}

const QString& DispatchQueue::name() const { return state_->name; }

DispatchQueue::Kind DispatchQueue::kind() const { return state_->kind; }

DispatchQueue::Priority DispatchQueue::priority() const { return state_->priority; }

bool DispatchQueue::isCurrent() const { return state_->isCurrent(); }

void DispatchQueue::async(std::function<void()> block) { enqueue(std::move(block), false); }

void DispatchQueue::asyncBarrier(std::function<void()> block) { enqueue(std::move(block), true); }

void DispatchQueue::enqueue(std::function<void()> block, bool barrier)
{
    if (!block)
        return;
    // barrier isn't passed on, as the main queue's blocks all run on one thread, oldest first. The
    // wrapper keeps their exceptions out of the event loop.
    if (state_->isMain) {
        State::postToMain(state_, [block = std::move(block)] {
            try {
                block();
            } catch (...) {
                log().error("A block on queue %@ threw: %@", {"main", describe(std::current_exception())});
            }
        });
        return;
    }
    std::vector<State::Item> ready;
    {
        std::lock_guard lock(state_->mutex);
        state_->pending.push_back({std::move(block), barrier, nullptr});
        ready = state_->startable();
    }
    State::launch(state_, std::move(ready));
}

// Runs the block on the calling thread, or on the application's thread for the main queue, and
// returns once it has ended; what it throws reaches the caller instead of the log.
void DispatchQueue::runSync(const std::function<void()>& block, bool barrier)
{
    if (state_->isCurrent()) {
#ifndef NDEBUG
        std::fprintf(stderr, "DispatchQueue: synchronous call from inside queue \"%s\" would deadlock\n",
                     state_->name.toUtf8().constData());
        std::abort();
#else
        log().error("Synchronous call from inside queue %@ would deadlock; block run in place", {state_->name});
        block();
        return;
#endif
    }

    if (state_->isMain) {
        std::exception_ptr error;
        std::mutex doneMutex;
        std::condition_variable doneChanged;
        bool done = false;
        const bool posted = State::postToMain(state_, [&] {
            try {
                block();
            } catch (...) {
                error = std::current_exception();
            }
            // Notifying with the lock held keeps the waiter from returning, and so destroying the
            // condition variable, while notify_all still uses it.
            std::lock_guard lock(doneMutex);
            done = true;
            doneChanged.notify_all();
        });
        if (!posted)
            throw std::logic_error("No application to run the main queue");
        {
            UtilityPool::Blocking blocking;
            std::unique_lock lock(doneMutex);
            doneChanged.wait(lock, [&] { return done; });
        }
        if (error)
            std::rethrow_exception(error);
        return;
    }

    bool turn = false;
    std::vector<State::Item> ready;
    {
        std::unique_lock lock(state_->mutex);
        state_->pending.push_back({{}, barrier, &turn});
        // When nothing is in the way this sets turn immediately and the wait is skipped; otherwise
        // a later startable call on another thread sets it.
        ready = state_->startable();
        if (!turn) {
            // Only a caller that really waits lets the pool start another
            // thread in its place.
            std::optional<UtilityPool::Blocking> blocking;
            blocking.emplace();
            state_->changed.wait(lock, [&] { return turn; });
        }
    }
    State::launch(state_, std::move(ready));

    // Must match the rule in startable, since finished releases what was taken there.
    const bool exclusive = state_->kind == Kind::Serial || barrier;
    // Ends the turn even when block throws. It is declared before entered and so destroyed after
    // it: the thread leaves the queue's stack first, then the next blocks may start.
    struct Finish {
        const std::shared_ptr<State>& state;
        bool exclusive;
        ~Finish() { State::finished(state, exclusive); }
    } finish{state_, exclusive};
    State::Entered entered(state_.get());
    block();
}

} // namespace kavio
