// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>

namespace kavio::test {
namespace {

TEST(SingleInstanceArguments, AreTurnedIntoWhatThePlayerOpens)
{
    struct Case {
        QString argument;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"song.mp3", {"/home/u/music/song.mp3"}},
        {"../other/./b.flac", {"/home/u/other/b.flac"}},
        {"/abs/c.ogg", {"/abs/c.ogg"}},
        {"/abs//d/../e.ogg", {"/abs/e.ogg"}},
        {"file:///srv/a%20b.mp3", {"/srv/a b.mp3"}},
        {"FILE:///srv/x.mp3", {"/srv/x.mp3"}},
        {"file://otherhost/srv/x.mp3", {}},
        {"file:relative.mp3", {}},
        {"http://radio.example/live", {"http://radio.example/live"}},
        {"HTTPS://radio.example/live?id=1", {"HTTPS://radio.example/live?id=1"}},
        {"smb://host/share/a.mp3", {}},
        {"a:b.mp3", {"/home/u/music/a:b.mp3"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        EXPECT_EQ(SingleInstance::normalizeArguments({c.argument}, "/home/u/music"), c.expected);
    }
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PrivateBus::instance().ok()) << "dbus-daemon could not be started"; }
    static QDBusConnection bus(const char* name)
    {
        return QDBusConnection::connectToBus(PrivateBus::instance().address, QString::fromLatin1(name));
    }
    // A service name of this test only, so tests don't see each other.
    static QString serviceName()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return QStringLiteral("org.kavio.Test.") + QString::fromLatin1(info->name());
    }
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheFirst)
{
    SingleInstance first(bus("first"), serviceName());
    ASSERT_EQ(first.claim({"ignored.mp3"}, "/tmp"), SingleInstance::Role::Primary);
    QSignalSpy files(&first, &SingleInstance::filesReceived);
    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

    SingleInstance second(bus("second"), serviceName());
    EXPECT_EQ(second.claim({"a.mp3", "file:///music/b%231.flac", "http://radio.example/x"}, "/home/me"),
              SingleInstance::Role::Forwarded);
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toStringList(),
              QStringList({"/home/me/a.mp3", "/music/b#1.flac", "http://radio.example/x"}));

    SingleInstance third(bus("third"), serviceName());
    EXPECT_EQ(third.claim({}, "/home/me"), SingleInstance::Role::Forwarded);
    EXPECT_EQ(reopen.count(), 1);
    EXPECT_EQ(files.count(), 1);
}

TEST_F(SingleInstanceTest, TheNameIsFreeAgainOnceTheFirstIsGone)
{
    {
        SingleInstance first(bus("first"), serviceName());
        ASSERT_EQ(first.claim({}, "/"), SingleInstance::Role::Primary);
    }
    SingleInstance next(bus("second"), serviceName());
    EXPECT_EQ(next.claim({}, "/"), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, HandedOverCallsOnlyPassAbsolutePathsAndWebUrls)
{
    SingleInstance first(bus("first"), serviceName());
    ASSERT_EQ(first.claim({}, "/"), SingleInstance::Role::Primary);
    QSignalSpy files(&first, &SingleInstance::filesReceived);

    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), SingleInstance::objectPath,
                                                       SingleInstance::interfaceName, "OpenFiles");
    call << QStringList({"relative.mp3", "/ok/../a.mp3", "https://x.example/s", "javascript:alert(1)", ""});
    const QDBusMessage reply = bus("raw").call(call, QDBus::BlockWithGui, 10000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toStringList(), QStringList({"/a.mp3", "https://x.example/s"}));
}

TEST_F(SingleInstanceTest, ALaunchWhosePlayerDoesNotTakeTheFilesIsNoSecondPlayer)
{
    // The name is owned, but nothing there answers the hand-over (a player
    // that hangs answers nothing either, only later).
    QDBusConnection owner = bus("owner");
    ASSERT_TRUE(owner.registerService(serviceName()));
    for (const QStringList& arguments : {QStringList{"a.mp3"}, QStringList{}}) {
        SingleInstance later(bus("later"), serviceName());
        EXPECT_EQ(later.claim(arguments, "/"), SingleInstance::Role::Unanswered);
        EXPECT_EQ(later.role(), SingleInstance::Role::Unanswered);
        EXPECT_FALSE(later.handOverError().isEmpty());
    }
    owner.unregisterService(serviceName());
}

// The running player's check, as the application's: .mp3 files open,
// anything else is refused with its reason.
CommandLine::Checked mp3sOnly(const QStringList& paths)
{
    CommandLine::Checked checked;
    for (const QString& path : paths)
        (path.endsWith(".mp3") ? checked.openable : checked.refused)
            << (path.endsWith(".mp3") ? path : path + ": Not a file Kavio plays");
    return checked;
}

TEST_F(SingleInstanceTest, ALaunchForTheRunningPlayerHandsOverFilesThenEachCommandInOrder)
{
    using Command = CommandLine::Command;
    SingleInstance player(bus("player"), serviceName());
    ASSERT_EQ(player.claim({}, "/"), SingleInstance::Role::Primary);
    player.setFileCheck(mp3sOnly);
    QSignalSpy received(&player, &SingleInstance::filesReceived);
    QSignalSpy enqueued(&player, &SingleInstance::filesEnqueued);
    QSignalSpy reopen(&player, &SingleInstance::reopenRequested);
    QList<Command> commands;
    QObject::connect(&player, &SingleInstance::commandReceived, [&](Command c) { commands << c; });

    SingleInstance control(bus("control"), serviceName());
    EXPECT_EQ(control.deliver({{"a.mp3", "notes.txt"}, true, {Command::next, Command::play, Command::show}}, "/music"),
              SingleInstance::Delivery::Taken);
    ASSERT_EQ(enqueued.count(), 1);
    EXPECT_EQ(enqueued.at(0).at(0).toStringList(), QStringList{"/music/a.mp3"});
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(control.refusedFiles(), QStringList{"/music/notes.txt: Not a file Kavio plays"});
    EXPECT_EQ(commands, QList<Command>({Command::next, Command::play}));
    EXPECT_EQ(reopen.count(), 1);
    EXPECT_EQ(control.role(), SingleInstance::Role::Standalone) << "never a player itself";

    // Every command by itself, and files that replace the queue.
    commands.clear();
    for (const Command c :
         {Command::play, Command::pause, Command::playPause, Command::stop, Command::next, Command::previous}) {
        EXPECT_EQ(control.deliver({{}, false, {c}}, "/"), SingleInstance::Delivery::Taken);
    }
    EXPECT_EQ(commands, QList<Command>({Command::play, Command::pause, Command::playPause, Command::stop, Command::next,
                                        Command::previous}));
    EXPECT_EQ(control.deliver({{"/b.mp3"}, false, {}}, "/"), SingleInstance::Delivery::Taken);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/b.mp3"});
    EXPECT_TRUE(control.refusedFiles().isEmpty());
}

TEST_F(SingleInstanceTest, WhatThePlayerCantOpenNeverReachesItNorDoTheCommandsAfterIt)
{
    SingleInstance player(bus("player"), serviceName());
    ASSERT_EQ(player.claim({}, "/"), SingleInstance::Role::Primary);
    player.setFileCheck(mp3sOnly);
    int arrivals = 0;
    for (auto signal : {&SingleInstance::filesReceived, &SingleInstance::filesEnqueued})
        QObject::connect(&player, signal, [&] { ++arrivals; });
    QObject::connect(&player, &SingleInstance::reopenRequested, [&] { ++arrivals; });
    QObject::connect(&player, &SingleInstance::commandReceived, [&] { ++arrivals; });

    for (const bool enqueue : {false, true}) {
        SCOPED_TRACE(enqueue);
        SingleInstance control(bus("control"), serviceName());
        EXPECT_EQ(control.deliver({{"tune.mid", "notes.txt"}, enqueue, {CommandLine::Command::play}}, "/music"),
                  SingleInstance::Delivery::Refused);
        EXPECT_EQ(control.refusedFiles(),
                  QStringList({"/music/tune.mid: Not a file Kavio plays", "/music/notes.txt: Not a file Kavio plays"}));
    }
    // A plain later launch is refused the same way, and is no player.
    SingleInstance later(bus("later"), serviceName());
    EXPECT_EQ(later.claim({"notes.txt"}, "/music"), SingleInstance::Role::Refused);
    EXPECT_EQ(later.refusedFiles(), QStringList{"/music/notes.txt: Not a file Kavio plays"});
    EXPECT_TRUE(later.handOverError().contains("notes.txt"));
    EXPECT_EQ(arrivals, 0);
}

TEST_F(SingleInstanceTest, WithoutARunningPlayerNothingIsDeliveredAndNoPlayerStarts)
{
    QDBusConnection watcher = bus("watcher");
    SingleInstance control(bus("control"), serviceName());
    EXPECT_EQ(control.deliver({{}, false, {CommandLine::Command::play}}, "/"), SingleInstance::Delivery::NotRunning);
    EXPECT_FALSE(control.handOverError().isEmpty());
    EXPECT_EQ(control.deliver({{"a.mp3"}, true, {}}, "/"), SingleInstance::Delivery::NotRunning);
    EXPECT_FALSE(watcher.interface()->isServiceRegistered(serviceName()).value()) << "the name stays free";

    LogCapture capture;
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-bus"),
                         serviceName());
    EXPECT_EQ(alone.deliver({{}, false, {CommandLine::Command::stop}}, "/"), SingleInstance::Delivery::NotRunning);

    // A name whose owner answers nothing.
    QDBusConnection owner = bus("owner");
    ASSERT_TRUE(owner.registerService(serviceName()));
    EXPECT_EQ(control.deliver({{}, false, {CommandLine::Command::next}}, "/"), SingleInstance::Delivery::Unanswered);
    EXPECT_FALSE(control.handOverError().isEmpty());
    owner.unregisterService(serviceName());
}

TEST_F(SingleInstanceTest, WithoutASessionBusThePlayerRunsOnItsOwn)
{
    LogCapture capture;
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-bus"),
                         serviceName());
    EXPECT_EQ(alone.claim({"a.mp3"}, "/"), SingleInstance::Role::Standalone);
    EXPECT_EQ(alone.role(), SingleInstance::Role::Standalone);
}

TEST_F(SingleInstanceTest, ASecondProcessHandsOverItsRelativePaths)
{
    SingleInstance first(bus("first"), SingleInstance::defaultServiceName);
    ASSERT_EQ(first.claim({}, "/"), SingleInstance::Role::Primary);
    QSignalSpy files(&first, &SingleInstance::filesReceived);

    const QString dir = QString::fromStdString(makeTempDir("launch").string());
    QProcess launch;
    launch.setWorkingDirectory(dir);
    launch.start(QStringLiteral(KAVIO_PLATFORM_PROBE), {"single-instance", "one.mp3", "sub/two.flac"});
    ASSERT_TRUE(files.wait(20000));
    ASSERT_TRUE(launch.waitForFinished(20000));
    EXPECT_EQ(launch.exitCode(), 10 + static_cast<int>(SingleInstance::Role::Forwarded));
    EXPECT_EQ(files.at(0).at(0).toStringList(), QStringList({dir + "/one.mp3", dir + "/sub/two.flac"}));
}

} // namespace
} // namespace kavio::test
