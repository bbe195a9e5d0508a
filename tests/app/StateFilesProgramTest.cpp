// SPDX-License-Identifier: GPL-3.0-or-later
// The real program with state files that are not what their names say (a
// FIFO, a link to one) and on a disk too full to save: it starts, reaches
// the desktop's media controls, never opens what is no regular file, and
// the quit never loses a file; a failed save is told once.
#include "fixtures/hostile/HostileFiles.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QTest>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

// A desktop's notification server on the private bus: it counts the
// notices it is sent.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotifications()
        : bus_(QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("fake-notifications")))
    {
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
                      bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                          QDBusConnection::ExportScriptableSlots);
    }
    ~FakeNotifications() override
    {
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }
    bool registered() const { return registered_; }
    QStringList bodies;

public slots:
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString&, const QString& body,
                             const QStringList&, const QVariantMap&, int)
    {
        bodies << body;
        return static_cast<uint>(bodies.size());
    }

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

bool reachesMpris()
{
    return QTest::qWaitFor([] { return mprisProperty(QStringLiteral("PlaybackStatus")).isValid(); }, 30000);
}

struct StateFile {
    const char* name;
    fs::path (*where)(const fs::path& home);
};

const StateFile kStateFiles[] = {
    {"config", [](const fs::path& home) { return home / "config" / "Kavio" / "config"; }},
    {"equalizer", [](const fs::path& home) { return home / "config" / "Kavio" / "equalizer"; }},
    {"Kavio.conf", [](const fs::path& home) { return home / "config" / "Kavio" / "Kavio.conf"; }},
    {"playlist.m3u", [](const fs::path& home) { return home / "data" / "Kavio" / "playlist.m3u"; }},
    {"MediaLibrary.kmldb", [](const fs::path& home) { return home / "data" / "Kavio" / "MediaLibrary.kmldb"; }},
};

class HostileStateFile : public ::testing::TestWithParam<StateFile> { };

TEST_P(HostileStateFile, APlayerWithItReachesMprisAndTheQuitLeavesARegularFile)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    for (const HostileKind kind : {HostileKind::Fifo, HostileKind::LinkToFifo}) {
        SCOPED_TRACE(describe(kind));
        const fs::path home = makeTempDir(std::string("state-") + describe(kind));
        markLaunchedBefore(home);
        fs::create_directories(home / "data" / "Kavio");
        // The library's file is read when its window first draws: a run
        // before this one leaves that window shown.
        const bool library = std::string(GetParam().name) == "MediaLibrary.kmldb";
        if (library) {
            {
                ProgramRun run(home);
                ASSERT_TRUE(reachesMpris()) << run.log().toStdString();
                ASSERT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
            }
            ASSERT_TRUE(setLibraryWindowShownAtLaunch(home, true));
        }
        const fs::path file = GetParam().where(home);
        fs::remove(file);
        makeHostileFile(file, kind);
        {
            ProgramRun run(home);
            EXPECT_TRUE(reachesMpris()) << run.log().toStdString();
            if (library) {
                EXPECT_TRUE(run.waitForLog("Media library opened")) << run.log().toStdString();
            }
            EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
            // Replaced where it was read (the user defaults, the library)
            // or saved (the rest), never followed: the FIFO a link led to is
            // still there, and nothing waited on it.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << run.log().toStdString();
            if (kind == HostileKind::LinkToFifo) {
                EXPECT_EQ(fs::symlink_status(hostileTarget(file, kind)).type(), fs::file_type::fifo);
            }
            EXPECT_TRUE(run.log().contains("replaced by a regular file")) << run.log().toStdString();
        }
        // What the run put in the runtime folder goes with it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(home / "runtime" / "Kavio")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(home / "runtime" / "Kavio-art")));
    }
}

INSTANTIATE_TEST_SUITE_P(StateFiles, HostileStateFile, ::testing::ValuesIn(kStateFiles),
                         [](const ::testing::TestParamInfo<StateFile>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Settings and a queue too large for the disk's free space: every save at
// the quit fails, each file is left as it was, and one notice says so.
class FullDisk : public ::testing::TestWithParam<rlim_t> { };

TEST_P(FullDisk, EverySaveThatFailsLeavesItsFileAndTheUserIsToldOnce)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const fs::path home = makeTempDir("full-disk");
    markLaunchedBefore(home);
    const fs::path settings = home / "config" / "Kavio" / "config";
    const fs::path presets = home / "config" / "Kavio" / "equalizer";
    const fs::path queue = home / "data" / "Kavio" / "playlist.m3u";
    {
        // A first run writes the files as the program writes them.
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForLog("Launch finished")) << run.log().toStdString();
        ASSERT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
    }
    // Each more than the free space, whatever it is here.
    auto config = nlohmann::json::parse(readText(settings));
    for (int i = 0; i < 3000; ++i)
        config["urlRecentItems"].push_back("http://radio.example/stream/" + std::to_string(i) + "/listen.mp3");
    writeText(settings, config.dump());
    std::string m3u = "#EXTM3U\n";
    for (int i = 0; i < 2000; ++i)
        m3u += "/music/Artist " + std::to_string(i) + "/Album/Track " + std::to_string(i) + " - a long title.flac\n";
    writeText(queue, m3u);
    const std::string settingsBefore = readText(settings);
    const std::string presetsBefore = readText(presets);
    ASSERT_GT(settingsBefore.size(), 100u * 1024);

    FakeNotifications notifications;
    ASSERT_TRUE(notifications.registered());
    {
        ProgramRun run(home, {}, {}, GetParam());
        ASSERT_TRUE(run.waitForLog("Launch finished")) << run.log().toStdString();
        EXPECT_TRUE(reachesMpris());
        EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
        EXPECT_TRUE(run.log().contains("Can't save config: ")) << run.log().toStdString();
        EXPECT_TRUE(run.log().contains("Error saving M3U: ")) << run.log().toStdString();
    }
    EXPECT_EQ(readText(settings), settingsBefore);
    EXPECT_EQ(readText(queue), m3u);
    // The presets fit in 100 KB: saved (the same bytes) or left alone.
    EXPECT_EQ(readText(presets), presetsBefore);
    for (const fs::path& folder : {settings.parent_path(), queue.parent_path()})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
    ASSERT_EQ(notifications.bodies.size(), 1) << notifications.bodies.join('\n').toStdString();
    const QString body = notifications.bodies.front();
    EXPECT_TRUE(body.contains(QStringLiteral("the settings"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("the play queue"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("File too large"))) << body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FreeSpace, FullDisk, ::testing::Values(rlim_t(0), rlim_t(1024), rlim_t(100 * 1024)),
                         [](const ::testing::TestParamInfo<rlim_t>& info) {
                             return std::to_string(info.param) + "BytesFree";
                         });

} // namespace
} // namespace kavio::test

#include "StateFilesProgramTest.moc"
