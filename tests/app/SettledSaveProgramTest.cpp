// SPDX-License-Identifier: GPL-3.0-or-later
// The real program writes its queue and settings once a change settles, not
// only at the quit: a player killed outright after an edit keeps it. What a
// killed save left in the data folder goes at the next launch.
#include "HostTestKit.h"
#include "ProgramRun.h"

#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

bool setShuffle(bool on)
{
    QDBusConnection bus = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("program-test"));
    QDBusInterface properties(QStringLiteral("org.mpris.MediaPlayer2.kavio"), QStringLiteral("/org/mpris/MediaPlayer2"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusMessage reply = properties.call(QStringLiteral("Set"), QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                               QStringLiteral("Shuffle"), QVariant::fromValue(QDBusVariant(on)));
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool shuffleSaved(const fs::path& settings)
{
    const std::string text = readText(settings);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    return !json.is_discarded() && json.is_object() && json.contains("common") && json["common"].is_object() &&
           json["common"].value("shuffleEnabled", false);
}

TEST(SettledSaveProgramTest, AnEditSurvivesAKillOnceItSettled)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const fs::path home = makeTempDir("settled");
    markLaunchedBefore(home);
    const fs::path tone = monoTone(2, 440);
    const fs::path queue = home / "data" / "Kavio" / "playlist.m3u";
    const fs::path settings = home / "config" / "Kavio" / "config";
    // What a save killed in an earlier run left, beside one of ours that
    // only looks like it.
    fs::create_directories(queue.parent_path());
    writeText(queue, "#EXTM3U\n");
    const fs::path leftover = queue.parent_path() / ".playlist.m3u.k1ll3d00";
    const fs::path lookAlike = queue.parent_path() / ".playlist.m3u.K1LL3D00";
    for (const fs::path& p : {leftover, lookAlike}) {
        writeText(p, "#EXTM3U\n/partial");
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::minutes(5));
    }
    {
        ProgramRun player(home);
        ASSERT_TRUE(player.waitForLog("Launch finished")) << player.log().toStdString();
        EXPECT_FALSE(fs::exists(leftover));
        EXPECT_TRUE(fs::exists(lookAlike));
        // Two edits: a file added to the queue by a later launch, shuffle
        // switched on through the desktop's media controls.
        ProgramRun enqueue(home, {QStringLiteral("--enqueue"), QString::fromStdString(tone.string())});
        ASSERT_EQ(enqueue.waitForExit(), 0) << enqueue.log().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([] { return mprisProperty(QStringLiteral("Shuffle")).isValid(); }, 30000));
        ASSERT_TRUE(setShuffle(true));
        // The write the settled edits bring, seen in the files themselves.
        const bool written = QTest::qWaitFor(
            [&] {
                return readText(queue).find(tone.filename().string()) != std::string::npos && shuffleSaved(settings);
            },
            60000);
        EXPECT_TRUE(written) << player.log().toStdString();
        EXPECT_EQ(player.endWith(SIGKILL), -1);
    }
    EXPECT_NE(readText(queue).find(tone.filename().string()), std::string::npos) << readText(queue);
    EXPECT_TRUE(shuffleSaved(settings)) << readText(settings);
    // Nothing half-written beside them.
    for (const fs::path& folder : {queue.parent_path(), settings.parent_path()})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_TRUE(entry.path() == lookAlike || entry.path().filename().string().rfind(".playlist.m3u.", 0) != 0)
                << entry.path();

    // The next run starts from them.
    ProgramRun next(home);
    ASSERT_TRUE(next.waitForLog("Launch finished")) << next.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return mprisProperty(QStringLiteral("Shuffle")).toBool(); }, 30000));
    EXPECT_EQ(next.endWith(SIGTERM), 0) << next.log().toStdString();
}

} // namespace
} // namespace kavio::test
