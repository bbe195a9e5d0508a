// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DispatchQueue.h"
#include "platform/UtilityPool.h"

#include "Gate.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kavio {
namespace {

using Kind = DispatchQueue::Kind;
using test::Gate;

// Tracks how many blocks run at once.
struct Overlap {
    // Blocks now between enter and leave.
    std::atomic<int> active{0};
    // Highest value active has reached; it never goes down.
    std::atomic<int> peak{0};
    // Raises peak without a lock. A failed exchange reloads seen, so the loop ends once peak is at
    // least now: with now 2 and seen 1, if another thread stores 3 first, seen becomes 3 and there
    // is nothing left to do.
    void enter()
    {
        const int now = ++active;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --active; }
};

// Pumps the main thread's event loop until `done` holds (or a timeout).
template <typename Pred>
bool pumpUntil(Pred done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Blocks for the main queue run only while this thread turns its event loop, so waiting by
        // sleeping would never see them finish.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One queue kind paired with one way of reading back; label also becomes the test name's suffix.
struct FifoCase {
    const char* label;
    Kind kind;
    bool barrierRead; // read through a barrier (what a concurrent queue needs)
};

// GoogleTest finds this by overload and prints the label instead of the raw bytes of the struct.
void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.label; }

class DispatchFifo : public ::testing::TestWithParam<FifoCase> { };

// The vector has no lock of its own, so the test rests on the queue: writes are exclusive, and a
// synchronous read has to wait for all writes queued before it. That includes a plain sync on a
// concurrent queue, which must not overtake earlier barriers.
TEST_P(DispatchFifo, SynchronousReadSeesEveryEarlierWrite)
{
    const auto& c = GetParam();
    DispatchQueue queue("fifo", c.kind);
    std::vector<int> written;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 20; ++i) {
            const int value = round * 20 + i;
            // On a serial queue a plain block is already exclusive. On a concurrent one push_back
            // needs a barrier, or two writes could change the vector at once.
            if (c.kind == Kind::Serial)
                queue.async([&written, value] { written.push_back(value); });
            else
                queue.asyncBarrier([&written, value] { written.push_back(value); });
        }
        const auto size = c.barrierRead ? queue.syncBarrier([&] { return written.size(); })
                                        : queue.sync([&] { return written.size(); });
        // Round 0 must read 20 and round 49 must read 1000; a smaller size means the read overtook
        // a write.
        ASSERT_EQ(size, static_cast<std::size_t>((round + 1) * 20));
    }
    // The last synchronous read has returned and nothing was queued since, so the vector can be
    // read here without the queue.
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], static_cast<int>(i)) << "blocks ran out of order";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DispatchFifo,
                         ::testing::Values(FifoCase{"serialSync", Kind::Serial, false},
                                           FifoCase{"serialBarrier", Kind::Serial, true},
                                           FifoCase{"concurrentBarrier", Kind::Concurrent, true},
                                           FifoCase{"concurrentSync", Kind::Concurrent, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DispatchQueue, SerialQueueRunsOneBlockAtATime)
{
    DispatchQueue queue("serial");
    Overlap overlap;
    for (int i = 0; i < 200; ++i) {
        queue.async([&] {
            overlap.enter();
            // Yielding inside the block gives other threads a chance to enter, which makes a wrong
            // overlap more likely to show in peak.
            std::this_thread::yield();
            overlap.leave();
        });
    }
    // An empty synchronous block returns only after the 200 blocks ahead of it, so peak is final
    // when it is read.
    queue.sync([] {});
    EXPECT_EQ(overlap.peak.load(), 1);
}

// Each block stays in its thread until release opens, so started can reach 3 only if all three run
// side by side. A queue running them one by one would leave the first waiting and the count at 1.
TEST(DispatchQueue, ConcurrentQueueRunsBlocksTogether)
{
    DispatchQueue queue("concurrent", Kind::Concurrent);
    Gate started;
    Gate release;
    constexpr int n = 3;
    for (int i = 0; i < n; ++i) {
        queue.async([&] {
            started.add();
            release.waitFor(1);
        });
    }
    // Every block is running at once, or this times out.
    EXPECT_TRUE(started.waitFor(n));
    // One add lets every block go, since a Gate's count never falls and each block waits for 1.
    release.add();
    // The gates are declared after the queue and so destroyed before it. Waiting here keeps the
    // blocks from using them after that.
    queue.syncBarrier([] {});
}

TEST(DispatchQueue, BarrierRunsAloneBetweenEarlierAndLaterBlocks)
{
    DispatchQueue queue("barrier", Kind::Concurrent);
    Overlap overlap;
    std::atomic<int> before{0};
    std::atomic<int> after{0};
    // The -1 start values match none of the expected results, so a barrier that never ran can't
    // pass unnoticed.
    std::atomic<int> beforeSeenByBarrier{-1};
    std::atomic<int> afterSeenByBarrier{-1};
    std::atomic<int> activeInBarrier{-1};
    // Starts true and is only ever cleared, so a single later block that ran too early is enough
    // to fail the test.
    std::atomic<bool> laterSawBarrier{true};
    std::atomic<bool> barrierDone{false};

    for (int i = 0; i < 40; ++i) {
        queue.async([&] {
            overlap.enter();
            std::this_thread::yield();
            ++before;
            overlap.leave();
        });
    }
    // Takes its snapshot from inside the barrier: 40 earlier blocks done, none active, and none of
    // the later ones begun.
    queue.asyncBarrier([&] {
        activeInBarrier = overlap.active.load();
        beforeSeenByBarrier = before.load();
        afterSeenByBarrier = after.load();
        barrierDone = true;
    });
    for (int i = 0; i < 40; ++i) {
        queue.async([&] {
            if (!barrierDone.load())
                laterSawBarrier = false;
            ++after;
        });
    }
    // Waits for the 40 later blocks, so after is final and no block still refers to the locals
    // when they go out of scope.
    queue.syncBarrier([] {});
    EXPECT_EQ(activeInBarrier.load(), 0);
    EXPECT_EQ(beforeSeenByBarrier.load(), 40);
    EXPECT_EQ(afterSeenByBarrier.load(), 0);
    EXPECT_TRUE(laterSawBarrier.load());
    EXPECT_EQ(after.load(), 40);
}

TEST(DispatchQueue, SyncReturnsTheBlocksValue)
{
    DispatchQueue queue("values");
    EXPECT_EQ(queue.sync([] { return 42; }), 42);
    // A unique_ptr can't be copied, so this builds only if the result is moved out to the caller.
    auto owned = queue.syncBarrier([] { return std::make_unique<std::string>("moved"); });
    ASSERT_TRUE(owned);
    EXPECT_EQ(*owned, "moved");
    int sideEffect = 0;
    queue.sync([&] { sideEffect = 7; });
    EXPECT_EQ(sideEffect, 7);
    std::vector<int> guarded{1, 2, 3};
    // The lambda's return type has to be spelled out; by default it would return a copy. Comparing
    // addresses shows that sync passes the reference through.
    const std::vector<int>& ref = queue.sync([&]() -> const std::vector<int>& { return guarded; });
    EXPECT_EQ(&ref, &guarded);
}

TEST(DispatchQueue, SyncRunsOnTheCallingThreadAndIsCurrentInside)
{
    DispatchQueue queue("here");
    DispatchQueue other("elsewhere");
    const auto caller = std::this_thread::get_id();
    EXPECT_FALSE(queue.isCurrent());
    queue.sync([&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_TRUE(queue.isCurrent());
        EXPECT_FALSE(other.isCurrent());
        // Inside nested calls both queues count as current, not just the innermost, so a call back
        // into the outer queue can be recognised.
        other.sync([&] {
            EXPECT_TRUE(queue.isCurrent());
            EXPECT_TRUE(other.isCurrent());
        });
    });
    std::atomic<bool> currentInAsync{false};
    queue.async([&] { currentInAsync = queue.isCurrent(); });
    // Lets the queued block finish before its flag is read.
    queue.sync([] {});
    EXPECT_TRUE(currentInAsync.load());
    EXPECT_FALSE(queue.isCurrent());
}

TEST(DispatchQueue, ExceptionsReachSyncCallersAndAreLoggedForAsync)
{
    test::LogCapture capture;
    DispatchQueue queue("throwing");
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("from sync"); }), std::runtime_error);
    // Nobody waits for this block, so its exception can only be logged. The sync below shows that
    // the queue survived, and also makes sure the block has run before the log is checked.
    queue.async([] { throw std::runtime_error("from async"); });
    // The queue keeps working after either.
    EXPECT_EQ(queue.sync([] { return 1; }), 1);
    EXPECT_TRUE(capture.containsError("A block on queue throwing threw: from async"));
}

TEST(DispatchQueue, DestructorWaitsForQueuedBlocks)
{
    // Declared outside the inner scope so that it outlives the queue, whose destructor has to run
    // or wait for all 100 blocks.
    std::atomic<int> ran{0};
    {
        DispatchQueue queue("shortLived", Kind::Concurrent);
        for (int i = 0; i < 100; ++i)
            queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 100);
}

TEST(DispatchQueue, NamesAndKinds)
{
    DispatchQueue fromQString(QStringLiteral("a.b"), Kind::Concurrent);
    DispatchQueue fromStd(std::string("c.d"));
    EXPECT_EQ(fromQString.name(), "a.b");
    EXPECT_EQ(fromQString.kind(), Kind::Concurrent);
    EXPECT_EQ(fromStd.name(), "c.d");
    EXPECT_EQ(fromStd.kind(), Kind::Serial);
    EXPECT_EQ(DispatchQueue::utility().name(), "utility");
    EXPECT_EQ(DispatchQueue::utility().kind(), Kind::Concurrent);
    // The same address on both calls: the utility queue is one shared object, not made anew.
    EXPECT_EQ(&DispatchQueue::utility(), &DispatchQueue::utility());
    EXPECT_EQ(DispatchQueue::main().name(), "main");
}

TEST(DispatchQueue, BlocksRunAtTheirQueuesPriority)
{
    // Nice values are kept per thread: a block of a normal-priority queue
    // runs at the caller's own, one of a utility queue at a lower one.
    const auto niceHere = [] {
        errno = 0;
        return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    };
    const int caller = niceHere();
    struct Case {
        const char* name;
        DispatchQueue::Priority priority;
        DispatchQueue::Kind kind;
    };
    for (const Case& c : {Case{"utility serial", DispatchQueue::Priority::Utility, Kind::Serial},
                          Case{"utility concurrent", DispatchQueue::Priority::Utility, Kind::Concurrent},
                          Case{"normal serial", DispatchQueue::Priority::Normal, Kind::Serial},
                          Case{"normal concurrent", DispatchQueue::Priority::Normal, Kind::Concurrent}}) {
        DispatchQueue queue("test.priority", c.kind, c.priority);
        EXPECT_EQ(queue.priority(), c.priority) << c.name;
        constexpr int blocks = 8;
        std::atomic<int> atCallers{0};
        std::atomic<int> lower{0};
        Gate done;
        for (int i = 0; i < blocks; ++i) {
            // A higher nice value means a lower priority. A block running at a nice value below
            // the caller's is counted in neither total, so it fails either expectation.
            const auto block = [&] {
                const int nice = niceHere();
                if (nice == caller)
                    ++atCallers;
                else if (nice > caller)
                    ++lower;
                done.add();
            };
            // Odd numbers go in as barriers and even ones as plain blocks, four of each, so both
            // ways of queueing are checked.
            if (i % 2)
                queue.asyncBarrier(block);
            else
                queue.async(block);
        }
        // Each block adds to the gate after counting itself, so both totals are complete once 8
        // are in.
        ASSERT_TRUE(done.waitFor(blocks)) << c.name;
        if (c.priority == DispatchQueue::Priority::Normal) {
            // A utility queue is checked only if the caller's nice value is below 10, as a process
            // already near Linux's limit of 19 leaves little room to go lower.
            EXPECT_EQ(atCallers.load(), blocks) << c.name;
        } else if (caller < 10) {
            EXPECT_EQ(lower.load(), blocks) << c.name;
        }
        // A synchronous block runs on the calling thread, at its priority.
        EXPECT_EQ(queue.sync(niceHere), caller) << c.name;
    }
}

TEST(DispatchQueue, ANormalQueuesThreadsKeepTheirPriorityWhenAUtilityBlockQueuesTheirWork)
{
    // A thread takes the nice value of the thread that makes it: blocks a
    // utility block queues on a normal-priority queue, as many at once as
    // the pool is wide (so new threads are made for them), still run at the
    // priority of the thread that made the queue.
    const auto niceHere = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); };
    const int caller = niceHere();
    const int width = UtilityPool::width();
    DispatchQueue utility("test.utility", Kind::Serial);
    DispatchQueue normal("test.normal", Kind::Concurrent, DispatchQueue::Priority::Normal);
    std::atomic<int> atCallers{0};
    Gate started;
    Gate release;
    Gate done;
    utility.async([&] {
        for (int i = 0; i < width; ++i) {
            normal.async([&] {
                if (niceHere() == caller)
                    ++atCallers;
                started.add();
                // Holding every block here forces the queue to find a separate thread for each, up
                // to the full width; otherwise one thread could serve them all in turn.
                release.waitFor(1);
                done.add();
            });
        }
    });
    // Kept in a variable rather than asserted at once, so that release is opened even on failure
    // and the blocks don't sit out their own timeout.
    const bool allRunning = started.waitFor(width);
    release.add();
    ASSERT_TRUE(done.waitFor(width));
    EXPECT_TRUE(allRunning) << "the blocks ran side by side, each on a thread of its own";
    EXPECT_EQ(atCallers.load(), width);
}

TEST(DispatchQueue, BlockedSyncCallersDoNotStarveThePool)
{
    // More pool blocks than the pool has threads each wait synchronously on
    // a serial queue whose first block holds until all of them are waiting.
    DispatchQueue serial("bottleneck");
    // Four times the pool's width: with a width of 4, 16 blocks must get in although all of them
    // end up waiting.
    const int n = 4 * UtilityPool::width();
    Gate entered;
    Gate done;
    std::atomic<bool> allEntered{false};
    // Holds the serial queue until all n pool blocks have entered. If waiting blocks used up the
    // pool's threads for good, the rest could never enter, this wait would time out and allEntered
    // would stay false.
    serial.async([&] { allEntered = entered.waitFor(n); });
    for (int i = 0; i < n; ++i) {
        DispatchQueue::utility().async([&] {
            entered.add();
            serial.sync([] {});
            done.add();
        });
    }
    ASSERT_TRUE(done.waitFor(n));
    EXPECT_TRUE(allEntered.load());
}

TEST(DispatchQueue, ManyThreadsMixingCallsKeepEveryWrite)
{
    DispatchQueue queue("shared", Kind::Concurrent);
    // A plain long on purpose: only the exclusive barriers protect it, so overlapping increments
    // could lose a count.
    long total = 0;
    std::atomic<long> lastRead{0}; // plain reads between the exclusive writes
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Of each thread's 500 writes, those with i = 0, 3, ... 498 wait for their block
                // (167) and the other 333 don't. Every 50th round also queues a read, 10 per
                // thread.
                if (i % 3 == 0)
                    queue.syncBarrier([&] { ++total; });
                else
                    queue.asyncBarrier([&] { ++total; });
                if (i % 50 == 0)
                    queue.async([&] { lastRead = total; });
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // All calls were queued before the joins, so this last barrier runs after them and must find 8
    // * 500 = 4000. An earlier read may have seen any smaller total, hence the looser check on
    // lastRead.
    EXPECT_EQ(queue.syncBarrier([&] { return total; }), 8 * 500);
    EXPECT_LE(lastRead.load(), 8 * 500);
}

TEST(DispatchMainQueue, AsyncBlocksRunOnTheMainThreadInOrder)
{
    // Needs no lock, as only blocks on the main thread touch it.
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            DispatchQueue::main().async([&order, i] { order.push_back(i); });
    });
    // Joining before pumping works because async doesn't wait for its block; the 100 blocks stay
    // queued until the loop below runs them.
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 100; }));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(order[i], i);
}

TEST(DispatchMainQueue, SyncFromAnotherThreadSeesEarlierAsyncBlocks)
{
    std::vector<int> order;
    std::atomic<bool> finished{false};
    std::size_t seen = 0;
    bool onMain = false;
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i)
            DispatchQueue::main().async([&order, i] { order.push_back(i); });
        seen = DispatchQueue::main().sync([&] {
            onMain = DispatchQueue::main().isCurrent() && QThread::currentThread() == qApp->thread();
            return order.size();
        });
        finished = true;
    });
    // The main thread has to pump before it joins: the worker is waiting in sync for a block that
    // only this thread can run, so joining first would deadlock.
    EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    // seen and onMain are plain variables; they can be read here because the worker that caused
    // them to be set has been joined.
    EXPECT_EQ(seen, 10u);
    EXPECT_TRUE(onMain);
}

#ifdef NDEBUG
// Release builds log the mistake and run the block in place.
struct ReentryCase {
    const char* label;
    Kind kind;
    bool barrier;
};

void PrintTo(const ReentryCase& c, std::ostream* os) { *os << c.label; }

class DispatchReentry : public ::testing::TestWithParam<ReentryCase> { };

TEST_P(DispatchReentry, SyncFromInsideTheSameQueueIsCaught)
{
    const auto& c = GetParam();
    test::LogCapture capture;
    DispatchQueue queue("reentered", c.kind);
    // Starts at 0, and the two ways in store 1 or 2, so a block that was skipped instead of run in
    // place is noticed.
    int inner = 0;
    queue.sync([&] {
        if (c.barrier)
            queue.syncBarrier([&] { inner = 1; });
        else
            inner = queue.sync([] { return 2; });
    });
    EXPECT_EQ(inner, c.barrier ? 1 : 2);
    EXPECT_TRUE(capture.containsError("Synchronous call from inside queue reentered would deadlock"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DispatchReentry,
                         ::testing::Values(ReentryCase{"serial", Kind::Serial, false},
                                           ReentryCase{"serialBarrier", Kind::Serial, true},
                                           ReentryCase{"concurrent", Kind::Concurrent, false},
                                           ReentryCase{"concurrentBarrier", Kind::Concurrent, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The test itself runs on the main thread and never pumps the event loop, so getting 5 back means
// the block ran directly.
TEST(DispatchMainQueue, SyncFromTheMainThreadIsCaught)
{
    test::LogCapture capture;
    EXPECT_EQ(DispatchQueue::main().sync([] { return 5; }), 5);
    EXPECT_TRUE(capture.containsError("Synchronous call from inside queue main would deadlock"));
}
#else
TEST(DispatchQueueDeathTest, SyncFromInsideTheSameQueueAborts)
{
    // The threadsafe style starts the test program afresh for the dying part instead of only
    // forking, which matters in a process that may already have pool threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The queue is created inside the statement, so it exists only in the process that is meant to
    // die.
    EXPECT_DEATH(
        {
            DispatchQueue queue("reentered");
            queue.sync([&] { queue.sync([] {}); });
        },
        "synchronous call from inside queue \"reentered\"");
    EXPECT_DEATH(DispatchQueue::main().sync([] {}), "synchronous call from inside queue \"main\"");
}
#endif

} // namespace
} // namespace kavio
