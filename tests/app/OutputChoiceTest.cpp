// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs as one table: an output added to it (a throw-away one of this
// test, recording what it is given) is listed by the library, offered by
// the preferences, opened by its name from the settings and the
// environment, and a change in the preferences moves playback there at
// the position last heard.
#include "app/CoreApi.h"
#include "app/KavioController.h"
#include "app/SessionState.h"
#include "app/MainMenu.h"
#include "dialogs/GeneralTab.h"
#include "dialogs/PanelDriver.h"
#include "dialogs/PreferencesPanel.h"
#include "fixtures/audio/AudioFixtures.h"
#include "foundation/FileManager.h"
#include "playback/PlaylistManager.h"
#include "platform/audio/KavioAudio.h"
#include "settings/SettingsLocation.h"
#include "skin/SkinnedWindowRegistry.h"
#include "support/RecordingOutput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QTest>

#include <cmath>
#include <cstdlib>

namespace kavio::test {
namespace {

// The throw-away output is in the table for one test, and the environment
// chooses nothing (the settings or the test do).
class OutputChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(FileManager::applicationFolder()).removeRecursively();
        for (const QString& name : SettingsLocation::movedFileNames())
            QDir(SettingsLocation::folder()).remove(name);
        SkinnedWindowRegistry::instance().clear();
        output_ = std::make_unique<RecordingOutput>(
            "kaviotest", "Test output", 0,
            std::vector<audio::OutputDevice>{{"dev1", "Test device one"}, {"dev2", "Test device two"}});
        device_ = output_->device();
        ::unsetenv("KAVIO_AUDIO_DEVICE");
    }
    void TearDown() override
    {
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
        SkinnedWindowRegistry::instance().clear();
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
        output_.reset();
    }

    std::unique_ptr<KavioController> makeController(const QString& output)
    {
        KavioController::Parts parts;
        parts.engine.addonFolder = std::string();
        parts.engine.outputDevice = output;
        parts.plugins = Plugins(std::vector<SkinPluginDescriptor>{});
        parts.publishNowPlaying = false;
        return std::make_unique<KavioController>(std::move(parts));
    }

    // Opens the preferences from the menu and runs `drive` on the General tab.
    static void inPreferences(KavioController& k, const std::function<void(GeneralTab&)>& drive)
    {
        PanelDriver driver([&](QWidget* modal) {
            auto* panel = dynamic_cast<PreferencesPanel*>(modal);
            ASSERT_NE(panel, nullptr);
            drive(*panel->generalTabView());
            panel->closePanel();
        });
        k.mainMenu().action(QStringLiteral("PreferencesTitleTopMenuKey"))->trigger();
        EXPECT_EQ(driver.runs(), 1);
    }

    std::unique_ptr<RecordingOutput> output_;
    int device_ = -1;
};

TEST_F(OutputChoiceTest, AnAddedOutputIsListedOfferedAndOpenedByItsName)
{
    // The library lists it, with its devices as choices.
    KA_DEVICEINFO info{};
    ASSERT_TRUE(KA_GetDeviceInfo(device_, &info));
    EXPECT_STREQ(info.driver, "kaviotest");
    EXPECT_STREQ(info.description, "Test output");
    EXPECT_FALSE(info.flags & KA_DEVICE_DEFAULTED) << "no probe: never the automatic choice";
    const std::vector<KA_DEVICECHOICE> choices = KA_GetDeviceChoices(device_);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].choice, "kaviotest:dev1");
    EXPECT_EQ(choices[1].description, "Test device two");

    // The settings file chooses it.
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    {
        auto k = makeController({});
        k->config().sound.outputDevice = QStringLiteral("kaviotest:dev2");
        k->session().saveState();
    }
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    {
        auto k = makeController({});
        EXPECT_EQ(KA_GetDevice(), device_) << "the engine opened the chosen output";
        EXPECT_EQ(output_->opened(), std::vector<std::string>{"dev2"});
        // The preferences offer it between Automatic and No sound, and choosing
        // it plays through it at once and keeps it in the settings.
        inPreferences(*k, [&](GeneralTab& tab) {
            QComboBox* popup = tab.outputPopUp();
            ASSERT_GE(popup->count(), 4);
            EXPECT_EQ(popup->itemData(0).toString(), QString()) << "Automatic first";
            EXPECT_EQ(popup->itemText(0), QStringLiteral("Automatic"));
            EXPECT_EQ(popup->itemData(popup->count() - 1).toString(), QStringLiteral("none")) << "No sound last";
            EXPECT_EQ(popup->currentData().toString(), QStringLiteral("kaviotest:dev2"));
            const int mine = popup->findData(QStringLiteral("kaviotest:dev1"));
            ASSERT_GE(mine, 0);
            EXPECT_EQ(popup->itemText(mine), QStringLiteral("Test output: Test device one (dev1)"));
            popup->setCurrentIndex(mine);
        });
        EXPECT_EQ(k->config().sound.outputDevice, QStringLiteral("kaviotest:dev1"));
        EXPECT_EQ(KA_GetDevice(), device_);
        EXPECT_EQ(output_->opened(), (std::vector<std::string>{"dev2", "dev1"}));
        k->session().saveState();
    }

    // The next launch opens what the settings file keeps...
    output_->clear();
    {
        auto k = makeController({});
        EXPECT_EQ(k->config().sound.outputDevice, QStringLiteral("kaviotest:dev1"));
        EXPECT_EQ(output_->opened(), std::vector<std::string>{"dev1"});
    }
    // ...unless the environment names another.
    output_->clear();
    ::setenv("KAVIO_AUDIO_DEVICE", "kaviotest:dev2", 1);
    {
        auto k = makeController({});
        EXPECT_EQ(output_->opened(), std::vector<std::string>{"dev2"});
    }
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    {
        auto k = makeController({});
        EXPECT_EQ(KA_GetDevice(), KA_DEVICE_NOSOUND) << "KAVIO_AUDIO_DEVICE=none wins over the settings";
    }
}

TEST_F(OutputChoiceTest, ChangingTheOutputWhilePlayingMovesPlaybackAtTheSamePosition)
{
    // A rising tone: no stretch of it looks like another.
    const auto chirp = AudioFixtures::lavfi(
        "chirp.wav", "aevalsrc=0.5*sin(2*PI*(200+300*t)*t)|0.5*sin(2*PI*(300+200*t)*t):s=44100:d=4", "-c:a pcm_f32le");
    auto k = makeController(QStringLiteral("kaviotest:dev1"));
    k->coreApi().setVolume(100);
    k->coreApi().loadItems({QString::fromStdString(chirp.string())}, true);
    k->coreApi().play();
    k->coreApi().waitForPlayWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return k->audioEngine().position().value_or(0) > 1.2; }, 20000));
    const double before = k->audioEngine().position().value_or(0);
    inPreferences(*k, [&](GeneralTab& tab) {
        tab.outputPopUp()->setCurrentIndex(tab.outputPopUp()->findData(QStringLiteral("kaviotest:dev2")));
    });
    const double after = k->audioEngine().position().value_or(0);
    EXPECT_EQ(k->audioEngine().playbackState().kind, State::Kind::playing);
    EXPECT_GE(after, before - 0.05) << "no jump back";
    ASSERT_TRUE(QTest::qWaitFor([&] { return output_->frames("dev2").size() > 8192; }, 20000));
    k->coreApi().stop();
    k->coreApi().waitForPlayWorker();

    // The new device goes on from a frame the old one gave last: nothing is
    // lost, at most the old device's last block is heard twice.
    const std::vector<float> one = output_->frames("dev1");
    const std::vector<float> two = output_->frames("dev2");
    std::vector<float> source;
    {
        const KA_HSTREAM d = KA_StreamCreateFile(false, chirp.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
        std::vector<float> block(8192);
        for (uint32_t got; (got = KA_ChannelGetData(d, block.data(), 8192 * 4)) != static_cast<uint32_t>(-1) && got;)
            source.insert(source.end(), block.begin(), block.begin() + got / 4);
        KA_StreamFree(d);
    }
    const int64_t heard = static_cast<int64_t>(one.size() / 2);
    int64_t best = -1;
    double bestError = 1e9;
    for (int64_t start = std::max<int64_t>(0, heard - 20000); start <= heard + 20000; ++start) {
        double error = 0;
        for (int64_t i = 0; i < 512 && error < bestError; ++i)
            error += std::fabs(two[static_cast<size_t>(i * 2)] - source[static_cast<size_t>((start + i) * 2)]);
        if (error < bestError) {
            bestError = error;
            best = start;
        }
    }
    EXPECT_LT(bestError, 1e-3) << "the new device plays the file's own samples";
    EXPECT_LE(best, heard) << "nothing skipped";
    EXPECT_GE(best, heard - 16384) << "at most one block again";
    EXPECT_NEAR(static_cast<double>(best) / 44100.0, before, 0.4);
}

} // namespace
} // namespace kavio::test
