// SPDX-License-Identifier: GPL-3.0-or-later
// What the skin polls: state, spectrum, samples, volume and balance.
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"

#include <algorithm>
#include <cmath>

namespace kavio::test {
namespace {

// Polls the engine's readings without a stream, with a stopped one and with a playing one, and
// compares them with what the sound library reports for the same channel. AudioEngineTestPeer
// hands out the raw handle, through which the tests start or pause a channel and read its
// attributes. Volume, balance and the gain function belong to the engine and outlive a stream:
// they are applied when one is opened and can be changed while it exists.
TEST_F(EngineTest, WithoutAStreamTheReadingsAreEmptyAndHarmless)
{
    AudioEngine& e = engine();
    EXPECT_EQ(e.playbackState().kind, State::Kind::stopped);
    EXPECT_FALSE(e.streamMeta().has_value());
    const auto fft = e.fftData();
    EXPECT_TRUE(std::all_of(fft.begin(), fft.end(), [](float v) { return v == 0; }));
    const auto wave = e.waveData();
    // The spectrum was just found to be all zeros, so equality means the samples are too.
    EXPECT_EQ(wave, fft);
    e.setVolume(70);
    e.setBalance(-20);
    EXPECT_EQ(e.volume(), 70);
    EXPECT_EQ(e.balance(), -20);
}

TEST_F(EngineTest, TheStateFollowsTheStream)
{
    AudioEngine& e = engine();
    e.openStream(q(AudioFixtures::lavfi("long.wav", "sine=frequency=440:duration=30", "-c:a pcm_s16le")));
    EXPECT_EQ(e.playbackState().kind, State::Kind::stopped); // opened, not started
    // Plays in real time. On the unpaced clock the 30 seconds could run out before the pause, and
    // the channel would then be stopped instead of paused.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    ASSERT_TRUE(KA_ChannelPlay(AudioEngineTestPeer::stream(e), false));
    EXPECT_EQ(e.playbackState().kind, State::Kind::playing);
    ASSERT_TRUE(KA_ChannelPause(AudioEngineTestPeer::stream(e)));
    EXPECT_EQ(e.playbackState().kind, State::Kind::paused);
    e.stop();
    EXPECT_EQ(e.playbackState().kind, State::Kind::stopped);
    EXPECT_FALSE(e.streamMeta().has_value());
}

TEST_F(EngineTest, AFileStreamHasNoMetadataButAValue)
{
    AudioEngine& e = engine();
    e.openStream(q(AudioFixtures::lavfi("tone.wav", "sine=frequency=440:duration=2", "-c:a pcm_s16le")));
    const auto meta = e.streamMeta();
    // An open stream has a value even when its fields are empty; only having no stream gives
    // nullopt. The radio name is empty because a file has no stream URL to fall back on.
    ASSERT_TRUE(meta.has_value());
    EXPECT_EQ(meta->title, std::nullopt);
    EXPECT_EQ(meta->radioName, QString(""));
    EXPECT_EQ(meta->server, std::nullopt);
}

TEST_F(EngineTest, SpectrumAndSamplesComeFromWhatIsPlaying)
{
    AudioEngine& e = engine();
    e.setVolume(100);
    e.openStream(
        q(AudioFixtures::lavfi("1k.wav", "sine=frequency=1000:duration=10:sample_rate=44100", "-ac 2 -c:a pcm_s16le")));
    const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
    PositionWatch watch;
    const uint64_t at = KA_ChannelSeconds2Bytes(h, 0.7); // past the preamp's rise
    // Set before playback starts, so the position can't go by unnoticed.
    watch.watch(h, at);
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    ASSERT_TRUE(KA_ChannelPlay(h, false));
    ASSERT_TRUE(watch.waitFor(at));

    const auto fft = e.fftData();
    const auto peak = static_cast<size_t>(std::max_element(fft.begin(), fft.end()) - fft.begin());
    // A bin of the 1024-point transform is 44100 / 1024, about 43 Hz, wide. 1000 Hz falls at 23.2,
    // so the peak may be in bin 23 or 24. Bin 200 lies near 8600 Hz, far from the tone.
    EXPECT_NEAR(static_cast<double>(peak), 1000.0 * 1024 / 44100, 1.0);
    EXPECT_GT(fft[peak], 0.05f);
    EXPECT_LT(fft[200], fft[peak] / 100);

    const auto wave = e.waveData();
    // Just the first 128 entries are samples. The rest still holds the spectrum of the fftData()
    // call above, so no other reading may come between the two calls.
    EXPECT_TRUE(std::equal(wave.begin() + 128, wave.end(), fft.begin() + 128));
    const float loudest = *std::max_element(wave.begin(), wave.begin() + 128,
                                            [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_GT(std::fabs(loudest), 0.01f);
    EXPECT_LE(std::fabs(loudest), 1.0f);
    // Each reading is a copy.
    auto copy = wave;
    // No sample can be 42, as they stay within -1 to 1, so finding it would mean the caller had
    // changed the engine's own array.
    copy[0] = 42;
    EXPECT_NE(e.waveData()[0], 42);
}

TEST_F(EngineTest, VolumeAndBalanceReachTheRunningStream)
{
    AudioEngine& e = engine();
    // Set while there is no stream, so these values have to be kept and applied by openStream().
    e.setVolume(30);
    e.setBalance(-100);
    e.openStream(q(AudioFixtures::lavfi("tone.wav", "sine=frequency=440:duration=2", "-c:a pcm_s16le")));
    auto attribute = [&](uint32_t a) {
        // -5 is outside the range of both attributes, so a query that wrote nothing can't pass for
        // a result.
        float v = -5;
        EXPECT_TRUE(KA_ChannelGetAttribute(AudioEngineTestPeer::stream(e), a, &v));
        return v;
    };
    EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_VOL), 0.3f);
    EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_PAN), -1.0f);
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {100, 100}, {55, 25}, {10, -45}};
    for (const auto& [volume, balance] : cases) {
        e.setVolume(volume);
        e.setBalance(balance);
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_VOL), static_cast<float>(volume) / 100) << volume;
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_PAN), static_cast<float>(balance) / 100) << balance;
    }
}

TEST_F(EngineTest, EachLocalStreamHasTheLevelOfItsFileBeforeItPlaysAndTakesANewOneWhenAsked)
{
    AudioEngine& e = engine();
    const QString first = q(AudioFixtures::lavfi("first.wav", "sine=frequency=440:duration=2", "-c:a pcm_s16le"));
    const QString second = q(AudioFixtures::lavfi("second.wav", "sine=frequency=660:duration=2", "-c:a pcm_s16le"));
    auto gainOf = [](KA_HSTREAM h) {
        float v = -5;
        EXPECT_TRUE(KA_ChannelGetAttribute(h, KA_ATTRIB_GAIN, &v));
        return v;
    };
    e.openStream(first);
    EXPECT_FLOAT_EQ(gainOf(AudioEngineTestPeer::stream(e)), 1.0f) << "without a source of levels: none";

    // Captured by reference, so the test can change the levels later without setting a new
    // function.
    float scale = 1.0f;
    QStringList asked;
    e.setGainOf([&](const QString& path) {
        asked << path;
        return (path == first ? 0.25f : 2.0f) * scale;
    });
    e.openStream(first);
    const KA_HSTREAM current = AudioEngineTestPeer::stream(e);
    EXPECT_FLOAT_EQ(gainOf(current), 0.25f);
    ASSERT_TRUE(e.expectNext(e.streamSerial()));
    ASSERT_NE(e.queueNext(e.streamSerial(), second, std::nullopt, std::nullopt), 0u);
    const KA_HSTREAM queued = AudioEngineTestPeer::nextStream(e);
    ASSERT_NE(queued, 0u);
    EXPECT_FLOAT_EQ(gainOf(queued), 2.0f) << "the queued stream's own, before its first sample";
    // One question for each stream opened since the function was set, in the order of opening.
    EXPECT_EQ(asked, (QStringList{first, second}));

    scale = 0.5f;
    // Both streams take the new level, the queued one included: 0.25 * 0.5 is 0.125 and 2.0 * 0.5
    // is 1.0.
    e.refreshGain();
    EXPECT_FLOAT_EQ(gainOf(current), 0.125f);
    EXPECT_FLOAT_EQ(gainOf(queued), 1.0f);
    e.stop();
    // The function refers to locals of this test, while the engine belongs to the fixture and
    // lives longer, so it must be taken away before they go.
    e.setGainOf({});
}

} // namespace
} // namespace kavio::test
