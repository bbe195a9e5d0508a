// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuitSignals.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <csignal>

namespace kavio::test {
namespace {

TEST(QuitSignals, EachQuitSignalBecomesTheQuitRequest)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        QuitSignals watcher;
        ASSERT_TRUE(watcher.isActive());
        QSignalSpy spy(&watcher, &QuitSignals::quitRequested);
        ASSERT_EQ(::raise(number), 0);
        ASSERT_TRUE(spy.wait(10000));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), number);
    }
}

TEST(QuitSignals, SignalsArrivingTogetherMakeOneQuit)
{
    QuitSignals watcher;
    QSignalSpy spy(&watcher, &QuitSignals::quitRequested);
    // raise() returns after the handler ran, so both are in the pipe
    // before the event loop reads it.
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(spy.wait(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGINT);
}

TEST(QuitSignals, OnlyOneWatcherAtATimeAndTheOldHandlersComeBack)
{
    LogCapture capture;
    struct sigaction before { };
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        QuitSignals first;
        QuitSignals second;
        EXPECT_TRUE(first.isActive());
        EXPECT_FALSE(second.isActive());
        EXPECT_TRUE(capture.containsError("Can't watch the quit signals"));
    }
    struct sigaction after { };
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // A fresh watcher works again after both are gone.
    QuitSignals again;
    EXPECT_TRUE(again.isActive());
}

} // namespace
} // namespace kavio::test
