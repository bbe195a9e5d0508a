// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotificationHub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <thread>

namespace kavio {
namespace {

// Checks that the NotificationHub singleton delivers a post at once on the main thread, but holds
// one from another thread until the main thread runs its event loop. Posts reach the general
// `notified` signal with name and payload, and the two names known to the hub also reach a signal
// of their own.
TEST(NotificationHub, PostOnTheMainThreadIsDeliveredAtOnce)
{
    auto& hub = NotificationHub::instance();
    QSignalSpy all(&hub, &NotificationHub::notified);
    QSignalSpy shared(&hub, &NotificationHub::sharedValueChanged);
    QSignalSpy prefs(&hub, &NotificationHub::pluginPreferencesUpdated);

    hub.post("sharedValueChanged", 3);
    hub.postPluginPreferencesUpdated();
    hub.post("somethingElse", QStringLiteral("x"));

    ASSERT_EQ(all.count(), 3);
    EXPECT_EQ(all.at(0).at(0).toString(), "sharedValueChanged");
    EXPECT_EQ(all.at(0).at(1).toInt(), 3);
    EXPECT_EQ(all.at(1).at(0).toString(), "pluginPreferencesUpdated");
    EXPECT_FALSE(all.at(1).at(1).isValid());
    EXPECT_EQ(all.at(2).at(0).toString(), "somethingElse");
    ASSERT_EQ(shared.count(), 1);
    EXPECT_EQ(shared.at(0).at(0).toInt(), 3);
    EXPECT_EQ(prefs.count(), 1);
}

TEST(NotificationHub, PostsFromOtherThreadsArriveOnTheMainThreadInOrder)
{
    auto& hub = NotificationHub::instance();
    std::vector<int> payloads;
    bool allOnMain = true;
    const auto connection = QObject::connect(&hub, &NotificationHub::sharedValueChanged, [&](const QVariant& v) {
        allOnMain = allOnMain && QThread::currentThread() == qApp->thread();
        payloads.push_back(v.toInt());
    });
    QSignalSpy spy(&hub, &NotificationHub::notified);
    std::thread poster([&] {
        for (int i = 0; i < 20; ++i)
            hub.postSharedValueChanged(i);
    });
    poster.join();
    EXPECT_TRUE(payloads.empty()); // not delivered on the posting thread
    // The events run inside wait(). Testing the count first ends the loop at 20; otherwise it
    // gives up after five seconds without a post.
    while (spy.count() < 20 && spy.wait(5000)) {
    }
    // The hub outlives this test, and the lambda refers to local variables, so it must not stay
    // connected.
    QObject::disconnect(connection);
    ASSERT_EQ(payloads.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(payloads[i], i);
    EXPECT_TRUE(allOnMain);
}

} // namespace
} // namespace kavio
