// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs as one table: an output added to it (a throw-away one of this
// test, recording what it is given) is listed by the library, offered by
// the preferences, opened by its name from the settings and the
// environment, and a change in the preferences moves playback there at
// the position last heard.
#include "app/CoreApi.h"
#include "app/KavioController.h"
#include "app/MainMenu.h"
#include "dialogs/GeneralTab.h"
#include "dialogs/PanelDriver.h"
#include "dialogs/PreferencesPanel.h"
#include "foundation/FileManager.h"
#include "playback/PlaylistManager.h"
#include "platform/audio/KavioAudio.h"
#include "platform/audio/Outputs.h"
#include "platform/audio/VirtualClock.h"
#include "settings/SettingsLocation.h"
#include "skin/SkinnedWindowRegistry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace kavio::test {
namespace {

using audio::OutputDescriptor;
using audio::OutputDevice;
using audio::OutputFormat;
using audio::OutputRequest;
using audio::OutputSink;
using audio::Outputs;
using audio::SampleFormat;

// What the throw-away output was asked and given, per device.
struct Recorded {
    std::mutex mutex;
    std::vector<std::string> opened; // device names, in order
    std::map<std::string, std::vector<float>> frames; // interleaved stereo floats
    std::map<std::string, OutputFormat> formats;

    void clear()
    {
        std::lock_guard lock(mutex);
        opened.clear();
        frames.clear();
        formats.clear();
    }
    std::vector<float> framesOf(const std::string& device)
    {
        std::lock_guard lock(mutex);
        return frames[device];
    }
    std::vector<std::string> openedDevices()
    {
        std::lock_guard lock(mutex);
        return opened;
    }
};

Recorded& recorded()
{
    static Recorded r;
    return r;
}

// Keeps float frames, paced like the no-sound device.
class RecordingSink final : public OutputSink {
public:
    RecordingSink(std::string device, const OutputFormat& format)
        : device_(std::move(device))
        , format_(format)
        , clock_(format.rate)
    {
    }
    const OutputFormat& format() const override { return format_; }
    bool write(const void* frames, int64_t count) override
    {
        clock_.take(count);
        const auto* f = static_cast<const float*>(frames);
        std::lock_guard lock(recorded().mutex);
        auto& kept = recorded().frames[device_];
        kept.insert(kept.end(), f, f + count * format_.channels);
        return true;
    }
    bool drain() override { return true; }
    bool pause(bool) override
    {
        clock_.restart();
        return true;
    }
    int64_t delay() override { return 0; }
    void idle() override { clock_.restart(); }
    uint32_t latencyMs() const override { return 0; }
    bool virtualClock() const override { return true; }

private:
    std::string device_;
    OutputFormat format_;
    audio::VirtualClock clock_;
};

std::unique_ptr<OutputSink> openRecording(const OutputRequest& r, std::string& why)
{
    if (r.device != "dev1" && r.device != "dev2") {
        why = "no such test device";
        return nullptr;
    }
    const OutputFormat format{r.rate, 2, SampleFormat::f32};
    std::lock_guard lock(recorded().mutex);
    recorded().opened.push_back(r.device);
    recorded().formats[r.device] = format;
    return std::make_unique<RecordingSink>(r.device, format);
}

std::vector<OutputDevice> recordingDevices() { return {{"dev1", "Test device one"}, {"dev2", "Test device two"}}; }

bool recordingFacts(const std::string& device, KA_OUTPUTDEVICE& out, std::string&)
{
    std::snprintf(out.name, sizeof out.name, "Test %s", device.c_str());
    return true;
}

const OutputDescriptor throwAwayOutput = {
    "kaviotest",       "Test output", 0,       nullptr,         &openRecording,
    &recordingDevices, nullptr,       nullptr, &recordingFacts, nullptr,
};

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
        recorded().clear();
        device_ = Outputs::add(&throwAwayOutput);
        ::unsetenv("KAVIO_AUDIO_DEVICE");
    }
    void TearDown() override
    {
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
        SkinnedWindowRegistry::instance().clear();
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
        Outputs::remove(&throwAwayOutput);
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
        k->saveState();
    }
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    {
        auto k = makeController({});
        EXPECT_EQ(KA_GetDevice(), device_) << "the engine opened the chosen output";
        EXPECT_EQ(recorded().openedDevices(), std::vector<std::string>{"dev2"});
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
        EXPECT_EQ(recorded().openedDevices(), (std::vector<std::string>{"dev2", "dev1"}));
        k->saveState();
    }

    // The next launch opens what the settings file keeps...
    recorded().clear();
    {
        auto k = makeController({});
        EXPECT_EQ(k->config().sound.outputDevice, QStringLiteral("kaviotest:dev1"));
        EXPECT_EQ(recorded().openedDevices(), std::vector<std::string>{"dev1"});
    }
    // ...unless the environment names another.
    recorded().clear();
    ::setenv("KAVIO_AUDIO_DEVICE", "kaviotest:dev2", 1);
    {
        auto k = makeController({});
        EXPECT_EQ(recorded().openedDevices(), std::vector<std::string>{"dev2"});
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
    const auto chirp = makeTempDir("chirp") / "chirp.wav";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i 'aevalsrc=0.5*sin(2*PI*(200+300*t)*t)|0.5*sin(2*PI*(300+"
                           "200*t)*t):s=44100:d=4' -c:a pcm_f32le '" +
                           chirp.string() + "'")
                              .c_str()),
              0);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded().framesOf("dev2").size() > 8192; }, 20000));
    k->coreApi().stop();
    k->coreApi().waitForPlayWorker();

    // The new device goes on from a frame the old one gave last: nothing is
    // lost, at most the old device's last block is heard twice.
    const std::vector<float> one = recorded().framesOf("dev1");
    const std::vector<float> two = recorded().framesOf("dev2");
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
