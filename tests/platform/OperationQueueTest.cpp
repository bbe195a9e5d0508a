// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OperationQueue.h"

#include "Gate.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace kavio {
namespace {

using test::Gate;

// Checks how OperationQueue limits, cancels and finishes its work, with the limit as a parameter
// for the first test. Operations run on other threads, so the tests share atomics with them and
// use Gate objects to hold an operation at a known point instead of sleeping. A test opens a gate
// with add(), and waitFor() lets the operations go on.
class OperationWidth : public ::testing::TestWithParam<int> { };

TEST_P(OperationWidth, RunsUpToTheLimitAtOnceAndNoMore)
{
    const int limit = GetParam();
    OperationQueue queue("width");
    queue.setMaxConcurrentOperationCount(limit);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), limit);
    std::atomic<int> active{0};
    std::atomic<int> peak{0};
    Gate reachedLimit;
    constexpr int total = 24;
    for (int i = 0; i < total; ++i) {
        queue.addOperation([&] {
            const int now = ++active;
            int seen = peak.load();
            // Raises `peak` to `now` unless it is already as high. A failed exchange reloads
            // `seen`, so the loop ends once another thread has stored a larger value.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // The first `limit` operations hold until all of them run.
            if (now == limit)
                reachedLimit.add();
            // With a limit of 2, the first operation waits here until the second starts and opens
            // the gate. It stays open, so the later ones pass straight through.
            reachedLimit.waitFor(1);
            --active;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_GE(reachedLimit.count(), 1) << "never ran " << limit << " operations at once";
    EXPECT_EQ(peak.load(), limit);
    EXPECT_EQ(queue.operationCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, OperationWidth, ::testing::Values(1, 2, 5));

TEST(OperationQueue, CancelDropsOperationsNotYetStarted)
{
    OperationQueue queue("cancel");
    queue.setMaxConcurrentOperationCount(1);
    Gate started;
    Gate release;
    std::atomic<int> ran{0};
    queue.addOperation([&] {
        started.add();
        release.waitFor(1);
        ++ran;
    });
    for (int i = 0; i < 10; ++i)
        queue.addOperation([&] { ++ran; });
    ASSERT_TRUE(started.waitFor(1));
    // One running plus ten waiting. The gate keeps the first from finishing, which makes the
    // number exact.
    EXPECT_EQ(queue.operationCount(), 11);
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1); // the running one finishes
    release.add();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
    // The queue stays usable.
    queue.addOperation([&] { ++ran; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 2);
}

TEST(OperationQueue, RaisingTheLimitStartsWaitingOperations)
{
    OperationQueue queue("raise");
    queue.setMaxConcurrentOperationCount(1);
    Gate running;
    Gate release;
    for (int i = 0; i < 3; ++i) {
        queue.addOperation([&] {
            running.add();
            release.waitFor(1);
        });
    }
    ASSERT_TRUE(running.waitFor(1));
    queue.setMaxConcurrentOperationCount(3);
    EXPECT_TRUE(running.waitFor(3));
    release.add();
    queue.waitUntilAllOperationsAreFinished();
}

TEST(OperationQueue, DefaultsAndNames)
{
    OperationQueue queue;
    EXPECT_EQ(queue.maxConcurrentOperationCount(), OperationQueue::defaultMaxConcurrentOperationCount);
    // Zero selects the default limit, not a queue that runs nothing.
    queue.setMaxConcurrentOperationCount(0);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), OperationQueue::defaultMaxConcurrentOperationCount);
    queue.setName("tags");
    EXPECT_EQ(queue.name(), "tags");
    std::atomic<int> ran{0};
    for (int i = 0; i < 100; ++i)
        queue.addOperation([&] { ++ran; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 100);
}

TEST(OperationQueue, DestructorCancelsWaitingAndWaitsForRunning)
{
    Gate started;
    Gate allAdded;
    std::atomic<int> ran{0};
    std::atomic<bool> runningFinished{false};
    {
        OperationQueue queue("dying");
        queue.setMaxConcurrentOperationCount(1);
        queue.addOperation([&] {
            started.add();
            allAdded.waitFor(1);
            // Still running while the destructor drops the waiting ones.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // The count falls to 1 when only this operation is left. The time limit ends the loop
            // if the waiting ones are not dropped.
            while (queue.operationCount() > 1 && std::chrono::steady_clock::now() < end)
                QThread::yieldCurrentThread();
            runningFinished = true;
        });
        for (int i = 0; i < 5; ++i)
            queue.addOperation([&] { ++ran; });
        // Opened only after all five are queued. Otherwise the running operation could see a count
        // of 1 too early and finish before the destructor starts.
        allAdded.add();
        ASSERT_TRUE(started.waitFor(1));
    }
    EXPECT_TRUE(runningFinished.load());
    EXPECT_EQ(ran.load(), 0);
}

TEST(OperationQueue, ErrorsInsideOperationsAreLogged)
{
    test::LogCapture capture;
    OperationQueue queue("faulty");
    queue.addOperation([] { throw std::runtime_error("bad tag"); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(capture.containsError("An operation on queue faulty threw: bad tag"));

    std::atomic<bool> returned{false};
    queue.addOperation([&] {
        // The operation itself is still unfinished, so a plain wait here would block for good. The
        // call must return and log an error.
        queue.waitUntilAllOperationsAreFinished();
        returned = true;
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(capture.containsError("Queue faulty waited on from one of its own operations"));
}

} // namespace
} // namespace kavio
