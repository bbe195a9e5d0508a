// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-server output against a PulseAudio server of the test's own
// (a null sink, no device): the automatic choice when it answers, the
// stream's name, icon, role and media name as the server sees them, and a
// server that goes away while playing.
#include "AudioTestKit.h"
#include "PacedNullPcm.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"
#include "platform/audio/output/PulseSinkApi.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

using namespace kavio;
using namespace kavio::test;

namespace {

// Nothing chosen, so the automatic choice counts; ALSA's default device is
// the fixtures' paced null device (never a sound card), which tells what it
// has played.
class Automatic {
public:
    Automatic()
    {
        std::ofstream rc(testHome() / ".asoundrc");
        rc << "pcm_type.kavionull { lib \"" << KAVIO_TEST_PACED_PCM << "\" }\n"
           << "pcm.!default { type kavionull }\n";
        rc.close();
        library_ = ::dlopen(KAVIO_TEST_PACED_PCM, RTLD_NOW);
        if (library_)
            played_ = reinterpret_cast<kavio_paced_played_frames_fn>(::dlsym(library_, "kavio_paced_played_frames"));
        ::unsetenv("KAVIO_AUDIO_DEVICE");
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
    }
    // Frames ALSA's default device has played since it was last opened.
    uint64_t alsaPlayed() const { return played_ ? played_() : 0; }
    ~Automatic()
    {
        KA_Free();
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
        std::filesystem::remove(testHome() / ".asoundrc");
        if (library_)
            ::dlclose(library_);
    }

private:
    void* library_ = nullptr;
    kavio_paced_played_frames_fn played_ = nullptr;
};

double seconds(KA_HSTREAM s) { return KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)); }

} // namespace

TEST(PulseOutput, AnsweringServerIsTheAutomaticChoiceAndSeesKaviosStream)
{
    PulseServer server;
    ASSERT_TRUE(server.ok()) << "pulseaudio could not be started";
    server.use();
    Automatic automatic;
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    EXPECT_EQ(driverInUse(), "pulse");
    KA_DEVICEINFO info{};
    ASSERT_TRUE(KA_GetDeviceInfo(KA_GetDevice(), &info));
    EXPECT_TRUE(info.flags & KA_DEVICE_SERVER);
    KA_INFO output{};
    ASSERT_TRUE(KA_GetInfo(&output));
    EXPECT_EQ(output.freq, 44100u);
    EXPECT_EQ(output.format, KA_FORMAT_FLOAT);
    // The server mixes: nothing reaches a device unchanged, so no DSD over PCM.
    EXPECT_EQ(KA_GetOutputFormats(nullptr, 0), -1);
    EXPECT_NE(KA_ErrorGetText().find("mixes"), std::string::npos) << KA_ErrorGetText();
    // The device facts are the server's sink.
    KA_OUTPUTDEVICE facts{};
    ASSERT_TRUE(KA_GetOutputDevice(&facts));
    EXPECT_STREQ(facts.pcm, "kavionull");
    EXPECT_EQ(facts.maxRate, 48000u);
    EXPECT_EQ(facts.transport, KA_TRANSPORT_VIRTUAL);

    KA_SetConfigPtr(KA_CONFIG_MEDIA_NAME, "Some Artist - First Title");
    const auto tone = AudioFixtures::lavfi("pulse-tone.wav", "sine=frequency=440:duration=4:sample_rate=44100",
                                           "-c:a pcm_s16le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, tone.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    std::string listing;
    ASSERT_TRUE(pollUntil([&] {
        listing = server.streams();
        return PulseServer::property(listing, "media.name") == "Some Artist - First Title";
    })) << listing;
    EXPECT_EQ(PulseServer::property(listing, "application.name"), "Kavio");
    EXPECT_EQ(PulseServer::property(listing, "application.icon_name"), "kavio");
    EXPECT_EQ(PulseServer::property(listing, "media.role"), "music");
    // The stream leaves the server's sink a latency of its own (its share of
    // the stream's buffer): at none, the server would wake every millisecond.
    const std::string sinks = server.pactl("list sinks");
    std::smatch configured;
    ASSERT_TRUE(std::regex_search(sinks, configured, std::regex("configured ([0-9]+) usec"))) << sinks;
    EXPECT_GE(std::stol(configured[1]), 20000) << sinks;
    // What plays next is shown as it changes.
    KA_SetConfigPtr(KA_CONFIG_MEDIA_NAME, "Second Title");
    EXPECT_TRUE(pollUntil([&] { return PulseServer::property(server.streams(), "media.name") == "Second Title"; }));
    // The position follows what the server has played, at its pace.
    ASSERT_TRUE(pollUntil([&] { return seconds(s) > 0.3; }));
    EXPECT_LT(seconds(s), 4.0);
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_PLAYING);
    KA_StreamFree(s);
}

TEST(PulseOutput, AServerThatGoesAwayWhilePlayingHandsPlaybackOnAndIsUsedAgainWhenBack)
{
    PulseServer server;
    ASSERT_TRUE(server.ok()) << "pulseaudio could not be started";
    server.use();
    Automatic automatic;
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    ASSERT_EQ(driverInUse(), "pulse");
    const auto tone = AudioFixtures::lavfi("pulse-gone.wav", "sine=frequency=440:duration=6:sample_rate=44100",
                                           "-c:a pcm_s16le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, tone.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_DEV_FAIL);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(pollUntil([&] { return seconds(s) > 0.5; }));
    ASSERT_FALSE(PulseServer::property(server.streams(), "application.name").empty());
    // Something in the process opens ALSA's default while the server runs:
    // ALSA reads its configuration now, and where the system's makes the
    // server's plug-in the default while a server answers, that is what
    // "default" names until the configuration is read again.
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0)
        snd_pcm_close(pcm);

    server.kill();
    const double atKill = seconds(s);
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_DEV_FAIL, 1));
    EXPECT_EQ(rec.events().front().data, 1u) << "moved on, not paused";
    EXPECT_EQ(driverInUse(), "alsa") << "the next output that answers";
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_PLAYING);
    const std::string failure = KA_DeviceFailure();
    EXPECT_NE(failure.find("Sound server (PulseAudio) went away"), std::string::npos) << failure;
    EXPECT_NE(failure.find("ALSA"), std::string::npos) << failure;
    // Playback goes on from what was heard last, through ALSA's default device.
    ASSERT_TRUE(pollUntil([&] { return automatic.alsaPlayed() > 44100 / 2; }));
    EXPECT_GE(seconds(s), atKill - 0.5);
    EXPECT_EQ(rec.count(KA_SYNC_DEV_FAIL), 1u) << "told once";

    // Back again: the next start from silence plays through the server.
    ASSERT_TRUE(server.start());
    KA_ChannelPause(s);
    ASSERT_TRUE(pollUntil([&] { return KA_ChannelIsActive(s) == KA_ACTIVE_PAUSED; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    EXPECT_TRUE(pollUntil([&] { return driverInUse() == "pulse"; }));
    EXPECT_TRUE(pollUntil([&] { return PulseServer::property(server.streams(), "application.name") == "Kavio"; }));
    KA_StreamFree(s);
}

TEST(PulseOutput, PlaybackToAnotherOutputNeverLoadsTheServersLibrary)
{
    // Own process (each test runs alone): no sound or chosen ALSA (the
    // paced null device) plays without libpulse loaded.
    ASSERT_FALSE(mapped("libpulse")) << "the test program must not link libpulse itself";
    PulseServer server;
    ASSERT_TRUE(server.ok()) << "pulseaudio could not be started";
    server.use();
    server.kill();
    Automatic automatic;
    // ALSA reads only the paced device's configuration: a system's may ask
    // a hook plug-in of its own (linked to libpulse) whether a server runs.
    const auto alsaConfig = testHome() / "alsa-paced.conf";
    std::filesystem::copy_file(testHome() / ".asoundrc", alsaConfig);
    ::setenv("ALSA_CONFIG_PATH", alsaConfig.c_str(), 1);
    const auto tone = AudioFixtures::lavfi("pulse-unmapped.wav", "sine=frequency=440:duration=2:sample_rate=44100",
                                           "-c:a pcm_s16le");
    for (const char* choice : {"none", "alsa"}) {
        SCOPED_TRACE(choice);
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, choice);
        ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
        EXPECT_EQ(driverInUse(), choice);
        const KA_HSTREAM s = KA_StreamCreateFile(false, tone.c_str(), 0, 0, KA_SAMPLE_FLOAT);
        ASSERT_NE(s, 0u);
        ASSERT_TRUE(KA_ChannelPlay(s, false));
        ASSERT_TRUE(pollUntil([&] { return seconds(s) > 0.2; }));
        KA_StreamFree(s);
        KA_Free();
        EXPECT_FALSE(audio::PulseSinkApi::loaded());
        EXPECT_FALSE(mapped("libpulse"));
    }
    // Tried, it is loaded and plays.
    ::unsetenv("ALSA_CONFIG_PATH");
    ASSERT_TRUE(server.start());
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "pulse");
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    EXPECT_EQ(driverInUse(), "pulse");
    EXPECT_TRUE(audio::PulseSinkApi::loaded());
    EXPECT_TRUE(mapped("libpulse"));
}

TEST(PulseOutput, WithoutAServerTheAutomaticChoiceIsAlsaAndNothingIsStarted)
{
    PulseServer server;
    ASSERT_TRUE(server.ok());
    server.use();
    server.kill(); // a socket nobody answers
    Automatic automatic;
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    EXPECT_EQ(driverInUse(), "alsa");
    EXPECT_EQ(KA_NoSoundReason(), "");
    EXPECT_NE(server.pactlStatus("info"), 0) << "no server was started for the player";
    // Named, the server that doesn't answer fails the initialisation with the reason.
    KA_Free();
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "pulse");
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    EXPECT_EQ(driverInUse(), "none");
    EXPECT_NE(KA_NoSoundReason().find("pulse: "), std::string::npos) << KA_NoSoundReason();
}
