// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace kavio {

// A named queue of blocks, run on the shared utility thread pool (at low
// priority), or on the normal-priority pool for a queue whose blocks hold
// what the main thread waits for (a lock it takes, an event posted to it).
//
// - A serial queue runs one block at a time, in the order they were queued.
// - A concurrent queue starts its blocks in the order they were queued and
//   lets them run at the same time; a barrier block waits until every block
//   queued before it has finished, runs alone, and holds back every block
//   queued after it until it is done.
// - `sync` waits until the block has run and runs it on the calling thread.
//   Blocks are started strictly in FIFO order, so a synchronous read on a
//   serial queue (or a synchronous barrier on a concurrent one) sees every
//   write queued before it.
// - A synchronous call from inside a block of the same queue would deadlock:
//   debug builds abort with a message naming the queue; release builds log
//   the error and run the block at once, in place.
// - An exception thrown by an asynchronous block is logged and swallowed;
//   one thrown by a synchronous block reaches the caller of `sync`.
//
// Every member may be called from any thread. The destructor waits until
// every block queued so far has finished.
class DispatchQueue {
public:
    enum class Kind { Serial, Concurrent };
    enum class Priority { Utility, Normal };

    DispatchQueue(const QString& name, Kind kind = Kind::Serial, Priority priority = Priority::Utility);
    DispatchQueue(const std::string& name, Kind kind = Kind::Serial);
    DispatchQueue(const char* name, Kind kind = Kind::Serial);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // The shared utility-priority pool: a concurrent queue whose blocks
    // run at low thread priority.
    static DispatchQueue& utility();
    // The main thread: blocks are posted into the Qt event loop and run
    // there in order. Needs a QCoreApplication; without one, blocks are
    // dropped with a logged error. Barriers behave like plain blocks.
    static DispatchQueue& main();

    const QString& name() const;
    Kind kind() const;
    Priority priority() const;
    // Whether the calling code runs inside a block of this queue (for the
    // main queue: whether it runs on the main thread).
    bool isCurrent() const;

    void async(std::function<void()> block);
    void asyncBarrier(std::function<void()> block);

    // Runs `block` on the calling thread once every block queued before it
    // may have run, and returns its value.
    template <typename F>
    std::invoke_result_t<F&> sync(F&& block)
    {
        return run(std::forward<F>(block), false);
    }
    template <typename F>
    std::invoke_result_t<F&> syncBarrier(F&& block)
    {
        return run(std::forward<F>(block), true);
    }

    struct State;

private:
    struct MainTag { };
    explicit DispatchQueue(MainTag);

    template <typename F>
    std::invoke_result_t<F&> run(F&& block, bool barrier)
    {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            runSync(std::function<void()>(std::ref(block)), barrier);
        } else if constexpr (std::is_reference_v<R>) {
            std::remove_reference_t<R>* result = nullptr;
            runSync([&] { result = &block(); }, barrier);
            return static_cast<R>(*result);
        } else {
            std::optional<R> result;
            runSync([&] { result.emplace(block()); }, barrier);
            return std::move(*result);
        }
    }
    void runSync(const std::function<void()>& block, bool barrier);
    void enqueue(std::function<void()> block, bool barrier);

    std::shared_ptr<State> state_;
};

} // namespace kavio
