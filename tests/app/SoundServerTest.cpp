// SPDX-License-Identifier: GPL-3.0-or-later
// The player on a sound server of the test's own (PulseAudio with a null
// sink): it plays through it with nothing chosen, names its stream after
// what plays, and when the server is killed mid-play the desktop's media
// controls keep answering on the bus, the user is told once, and playback
// goes on through ALSA's default device (the fixtures' paced null device,
// never a sound card).
#include "app/CoreApi.h"
#include "app/EngineEventRouter.h"
#include "app/KavioController.h"
#include "fixtures/audio/AudioFixtures.h"
#include "foundation/FileManager.h"
#include "platform/MprisService.h"
#include "playback/PlaylistManager.h"
#include "platform/audio/KavioAudio.h"
#include "settings/SettingsLocation.h"
#include "skin/SkinnedWindowRegistry.h"
#include "support/BusClient.h"
#include "support/PrivateBus.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <fstream>

namespace kavio::test {
namespace {

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateBus::instance().ok()) << "dbus-daemon could not be started";
        QDir(FileManager::applicationFolder()).removeRecursively();
        for (const QString& name : SettingsLocation::movedFileNames())
            QDir(SettingsLocation::folder()).remove(name);
        SkinnedWindowRegistry::instance().clear();
        std::ofstream rc(testHome() / ".asoundrc");
        rc << "pcm_type.kavionull { lib \"" << KAVIO_TEST_PACED_PCM << "\" }\n"
           << "pcm.!default { type kavionull }\n";
        ::unsetenv("KAVIO_AUDIO_DEVICE");
    }
    void TearDown() override
    {
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
        std::filesystem::remove(testHome() / ".asoundrc");
        SkinnedWindowRegistry::instance().clear();
    }
    std::unique_ptr<KavioController> makeController()
    {
        KavioController::Parts parts;
        parts.engine.addonFolder = std::string();
        parts.plugins = Plugins(std::vector<SkinPluginDescriptor>{});
        return std::make_unique<KavioController>(std::move(parts));
    }
    static KA_DEVICEINFO output()
    {
        KA_DEVICEINFO info{};
        KA_GetDeviceInfo(KA_GetDevice(), &info);
        return info;
    }
};

TEST_F(SoundServerTest, PlaysThroughTheServerAndGoesOnWhenItIsKilled)
{
    PulseServer server;
    ASSERT_TRUE(server.ok()) << "pulseaudio could not be started";
    server.use();
    auto k = makeController();
    ASSERT_STREQ(output().driver, "pulse") << "the server answers: it is the automatic choice";
    ASSERT_FALSE(k->mpris().serviceName().isEmpty()) << "on the private bus";
    QDBusConnection clientBus = QDBusConnection::connectToBus(PrivateBus::instance().address, "sound-server-client");
    BusClient client(clientBus, k->mpris().serviceName(), MprisService::objectPath);

    // Long enough to still play after the server went and came back on a
    // loaded machine.
    const auto tone = AudioFixtures::tone("wav", 60.0, 44100, 2);
    k->coreApi().loadItems({QString::fromStdString(tone.string())}, true);
    k->coreApi().play();
    k->coreApi().waitForPlayWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return k->audioEngine().position().value_or(0) > 0.5; }, 20000));
    // The server lists the stream as Kavio's music, named after what plays.
    const QString title = k->mpris().metadata().title.value_or(QString());
    ASSERT_FALSE(title.isEmpty());
    std::string listing;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            listing = server.streams();
            return PulseServer::property(listing, "media.name") == title.toStdString();
        },
        10000))
        << listing;
    EXPECT_EQ(PulseServer::property(listing, "application.name"), "Kavio");
    EXPECT_EQ(PulseServer::property(listing, "application.icon_name"), "kavio");
    EXPECT_EQ(PulseServer::property(listing, "media.role"), "music");

    // What the output logs from here on: why an output it passed over
    // didn't answer, should the fallback not reach ALSA.
    LogCapture log;
    const auto outputLog = [&log] {
        std::string text;
        for (const LogCapture::Entry& e : log.entries())
            if (e.category == "AudioOutput")
                text += e.message + "\n";
        return text;
    };
    server.kill();
    // Told once, without a modal box: the player goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return k->engineEvents().noSoundNotice().lostShown(); }, 20000));
    ASSERT_NE(k->engineEvents().noSoundNotice().lostBox(), nullptr);
    const QString text = k->engineEvents().noSoundNotice().lostBox()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Sound server (PulseAudio) went away"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ALSA"))) << text.toStdString() << "\n" << outputLog();
    EXPECT_FALSE(k->engineEvents().noSoundNotice().lostBox()->isModal());
    EXPECT_STREQ(output().driver, "alsa") << "fell back to ALSA's default device";
    // The desktop's media controls still answer, and playback goes on.
    const QVariantMap player = client.getAll(MprisService::playerInterface);
    EXPECT_EQ(player.value("PlaybackStatus").toString(), QStringLiteral("Playing"));
    const qlonglong at = player.value("Position").toLongLong();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.getAll(MprisService::playerInterface).value("Position").toLongLong() > at + 300000; },
        10000));
    client.call(MprisService::playerInterface, QStringLiteral("Pause"));
    k->coreApi().waitForPlayWorker();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return client.getAll(MprisService::playerInterface).value("PlaybackStatus").toString() ==
                   QStringLiteral("Paused");
        },
        10000));

    // The server is back: the next play goes through it again, and nothing
    // more is said.
    ASSERT_TRUE(server.start());
    client.call(MprisService::playerInterface, QStringLiteral("Play"));
    k->coreApi().waitForPlayWorker();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::string(output().driver) == "pulse"; }, 10000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return PulseServer::property(server.streams(), "application.name") == "Kavio"; }, 10000));
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            ++boxes;
    EXPECT_EQ(boxes, 1);
    k->coreApi().stop();
    k->coreApi().waitForPlayWorker();
}

} // namespace
} // namespace kavio::test
