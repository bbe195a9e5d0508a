// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine's settings do to the samples played, captured through
// ALSA's file plug-in (a test .asoundrc names the device; it never blocks,
// so the capture runs as fast as decoding).
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace kavio::test {
namespace {

class CaptureTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        file_ = testHome() / "engine-capture.raw";
        std::ofstream rc(testHome() / ".asoundrc");
        rc << "pcm.kavioenginecapture {\n  type file\n  slave { pcm \"null\" }\n  file \"" << file_.string()
           << "\"\n  format \"raw\"\n}\n";
        qunsetenv("KAVIO_AUDIO_DEVICE"); // the engine's choice is the one that counts
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
    }
    // Plays the file through a new engine set up by `prepare`, closes the
    // output and returns the interleaved stereo floats captured.
    std::vector<float> capture(const std::filesystem::path& audio, const std::function<void(AudioEngine&)>& prepare)
    {
        AudioEngine::Parts parts;
        parts.outputDevice = QStringLiteral("kavioenginecapture"); // the settings' choice: an ALSA device
        AudioEngine& e = makeEngine(std::move(parts));
        EXPECT_EQ(driverInUse(), "alsa");
        prepare(e);
        e.openStream(q(audio));
        EXPECT_TRUE(KA_ChannelPlay(AudioEngineTestPeer::stream(e), false));
        EXPECT_TRUE(delegate().waitFor("ended"));
        destroyEngine(); // closes the device
        const auto bytes = fileBytes(file_);
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    // RMS of one channel over [from, from + frames) frames after the first sound.
    static double rms(const std::vector<float>& v, int channel, size_t from, size_t frames)
    {
        size_t start = 0;
        while (start < v.size() && v[start] == 0.0f)
            ++start;
        start = start / 2 + from;
        double sum = 0;
        size_t n = 0;
        for (size_t f = start; f < start + frames && f * 2 + 1 < v.size(); ++f, ++n)
            sum += static_cast<double>(v[f * 2 + static_cast<size_t>(channel)]) *
                   v[f * 2 + static_cast<size_t>(channel)];
        return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
    }

    std::filesystem::path file_;
};

TEST_F(CaptureTest, VolumeBalanceAndPreampShapeThePlayedSamples)
{
    // Two seconds of a 1 kHz sine at half scale on both channels.
    const auto wav = AudioFixtures::lavfi(
        "half-1k.wav", "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=44100:d=2", "-c:a pcm_f32le");
    const double full = 0.5 / std::sqrt(2.0);
    struct Case {
        int volume;
        int balance;
        bool equalizer;
        int preamp;
        int band1k; // the 1 kHz band's value
        double left; // expected level after the rise, relative to the file's
        double right;
    };
    const std::vector<Case> cases = {
        {50, -100, false, 0, 0, 0.5, 0.0}, // preamp and band ignored while switched off
        {100, 50, true, 63, 31, 0.5 * 0.25119, 0.25119},
        {80, 0, true, 16, 31, 0.8 * 1.97242, 0.8 * 1.97242}, // +5.9048 dB
        {20, 0, true, 31, 0, 0.2 * 3.98107, 0.2 * 3.98107}, // +12 dB at the band's centre
        {20, 0, true, 31, 48, 0.2 * 0.48517, 0.2 * 0.48517}, // -6.2857 dB
    };
    for (const Case& c : cases) {
        const auto out = capture(wav, [&](AudioEngine& e) {
            e.setVolume(c.volume);
            e.setBalance(c.balance);
            AudioEngineEqualizer eq;
            eq.preamp = c.preamp;
            eq.bands[4] = c.band1k;
            e.setEqualizer(eq);
            e.setEqualizerEnabled(c.equalizer);
        });
        ASSERT_GE(out.size(), 44100u * 2 * 2 - 4096) << c.volume;
        // The preamp rises from silence over the first half second.
        EXPECT_LT(rms(out, 0, 0, 441), 0.05 * full * std::max(c.left, 0.1)) << c.volume;
        EXPECT_NEAR(rms(out, 0, 30000, 44100), full * c.left, full * c.left * 0.01 + 1e-6) << c.volume;
        EXPECT_NEAR(rms(out, 1, 30000, 44100), full * c.right, full * c.right * 0.01 + 1e-6) << c.volume;
    }
}

TEST_F(CaptureTest, AnAlsaDeviceWithoutACardOfItsOwnIsDescribedWithoutAnError)
{
    // The capture PCM is a plug-in, like the sound server's on a desktop:
    // no card stands behind it. That is no failure of the device query.
    AudioEngine::Parts parts;
    parts.outputDevice = QStringLiteral("kavioenginecapture");
    AudioEngine& e = makeEngine(std::move(parts));
    ASSERT_EQ(driverInUse(), "alsa");
    LogCapture log;
    e.openStream(
        q(AudioFixtures::lavfi("nocard.wav", "sine=frequency=440:duration=1:sample_rate=44100", "-c:a pcm_s16le")));
    EXPECT_TRUE(e.hasStream());
    EXPECT_FALSE(log.contains("CoreAudio error")) << "nothing failed";
    EXPECT_FALSE(log.containsError("Output device query failed"));
    EXPECT_TRUE(log.contains("Device name: kavioenginecapture")) << "the device is named as ALSA knows it";
    const AudioEngineDeviceInfo info;
    EXPECT_EQ(info.deviceName(), QStringLiteral("kavioenginecapture"));
    EXPECT_EQ(info.transportType(info.defaultOutputDevice()), 0u) << "unknown, not an error";
}

} // namespace
} // namespace kavio::test
