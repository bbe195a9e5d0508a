// SPDX-License-Identifier: GPL-3.0-or-later
// DSD files as PCM or as DSD over PCM, the capability test and the device facts.
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"
#include "support/RecordingOutput.h"

#include <cstdlib>

namespace kavio::test {
namespace {

// Checks how DSD files reach the output, converted to PCM or carried as DSD over PCM, and what a
// device reports about itself. Format lists go straight into capabilityOf, while the DsdTest cases
// hand the engine a FakeDsdHelper with a fixed capability, so the machine's own device doesn't
// decide the result. Each of those cases sets the play type before openStream and then reads the
// stream's type, flags or attributes. One case goes further and swaps the output while a DSD
// stream is playing.
TEST(AudioEngineDsdHelperTest, OnlyWideLinearPcmAtDsd64RateOrMoreCanCarryDsd)
{
    using F = std::vector<KA_OUTPUTFORMAT>;
    struct Case {
        F formats;
        bool canPlay;
        int64_t maxRate;
    };
    // The limit is 176400 Hz: the DSD64 rate of 2822400 divided by the 16 DSD bits each PCM sample
    // carries. 16-bit formats count for nothing, so the second row skips 192000 and reports 96000,
    // and the third reports 0. The 176399 row falls one hertz short, yet its rate is still
    // returned.
    const std::vector<Case> cases = {
        {F{{24, 44100}, {24, 96000}, {24, 192000}}, true, 192000},
        {F{{24, 44100}, {24, 96000}, {16, 192000}}, false, 96000},
        {F{{16, 44100}, {16, 384000}}, false, 0},
        {F{{32, 176400}}, true, 176400},
        {F{{32, 176399}}, false, 176399},
        {F{}, false, 0},
    };
    for (const Case& c : cases) {
        const auto cap = AudioEngineDsdHelper::capabilityOf(c.formats);
        EXPECT_EQ(cap.canPlay, c.canPlay) << c.maxRate;
        EXPECT_EQ(cap.maxRate, c.maxRate);
    }
}

TEST(AudioEngineDsdHelperTest, ADeviceThatCantBeAskedCantTakeDsd)
{
    std::vector<KA_OUTPUTFORMAT> formats(64);
    const int n = KA_GetOutputFormats(formats.data(), 64);
    const auto cap = AudioEngineDsdHelper().dsdCapability();
    // Which branch runs depends on the machine: a negative count means the formats couldn't be
    // read, and the helper must then answer no with rate 0 instead of throwing.
    if (n < 0) {
        EXPECT_FALSE(cap.canPlay);
        EXPECT_EQ(cap.maxRate, 0);
    } else {
        // The count may be larger than the 64 entries offered; the cap keeps resize from appending
        // zeroed formats that were never filled in.
        formats.resize(static_cast<size_t>(std::min(n, 64)));
        EXPECT_EQ(cap.canPlay, AudioEngineDsdHelper::capabilityOf(formats).canPlay);
    }
}

TEST(AudioEngineDeviceInfoTest, CodesReadAsFourCharacters)
{
    // The highest byte is the first character, and the trailing space of "usb " (0x20) is kept. A
    // single unprintable byte, such as the 0xff in the last code, turns the whole text into
    // question marks, not just its own place.
    const std::vector<std::pair<uint32_t, QString>> cases = {
        {0x626c746e, "bltn"}, {0x75736220, "usb "}, {0x626c7565, "blue"}, {0, "????"}, {0x62ff7565, "????"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(AudioEngineDeviceInfo::fourCharText(code), text) << code;
}

TEST_F(EngineTest, TheNoSoundDeviceDescribesItself)
{
    // Called for its side effect: the queries below need the output that comes up with the engine.
    engine();
    const AudioEngineDeviceInfo info;
    const uint32_t id = info.defaultOutputDevice();
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(info.deviceName(), QString("No sound"));
    EXPECT_EQ(AudioEngineDeviceInfo::fourCharText(info.transportType(id)), QString("virt"));
    EXPECT_EQ(info.nominalSampleRate(id), 44100.0);
    EXPECT_GE(info.maxSampleRate(id), info.nominalSampleRate(id));
    destroyEngine();
    // The same info object now throws, so it asks the library on each call and doesn't keep the id
    // it returned earlier.
    try {
        info.defaultOutputDevice();
        FAIL() << "asked a device without an output";
    } catch (const AudioEngineDeviceInfo::CoreAudioError& error) {
        EXPECT_EQ(error.status(), KA_ERROR_INIT);
        // What failed, in words, not only a number.
        EXPECT_EQ(error.localizedDescription(),
                  QStringLiteral("Output device query failed: the audio output is not initialised (error 8)"));
    }
}

class DsdTest : public EngineTest {
protected:
    // The engine built here is also the one engine() returns afterwards, which attribute() relies
    // on.
    AudioEngine& makeDsdEngine(AudioEngineDsdHelper::Capability capability)
    {
        AudioEngine::Parts parts;
        parts.dsdHelper = std::make_unique<FakeDsdHelper>(capability);
        return makeEngine(std::move(parts));
    }
    float attribute(uint32_t a)
    {
        // Starts at a value no test expects, so a failed read can't pass for a real level.
        float v = -5;
        EXPECT_TRUE(KA_ChannelGetAttribute(AudioEngineTestPeer::stream(engine()), a, &v));
        return v;
    }
    // 192000 has room for DSD64 over PCM (176400) but not for DSD128 (352800).
    static constexpr AudioEngineDsdHelper::Capability capable{true, 192000};
};

TEST_F(DsdTest, InPcmModeOrOnADeviceWithoutDsdADsdFileIsConvertedAndFollowsTheVolume)
{
    const auto dsf = writeDsf("tone.dsf", 2822400, 1.0);
    struct Case {
        AudioEngineDsdHelper::Capability capability;
        DsdPlayModeConfig mode;
    };
    // Three separate reasons to convert: the mode asks for PCM although the device is capable, the
    // device offers no rate at all, or its best rate of 96000 is below the 176400 needed.
    for (const Case& c : {Case{capable, DsdPlayModeConfig::pcm}, Case{{false, 0}, DsdPlayModeConfig::dop},
                          Case{{false, 96000}, DsdPlayModeConfig::dopAA}}) {
        AudioEngine& e = makeDsdEngine(c.capability);
        e.setDsdPlayType(c.mode);
        e.setVolume(40);
        e.setBalance(50);
        e.openStream(q(dsf));
        const KA_CHANNELINFO info = AudioEngineTestPeer::channelInfo(e);
        EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_DSD_PCM);
        EXPECT_FALSE(info.flags & (KA_DSD_DOP | KA_DSD_DOP_AA));
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_VOL), 0.4f);
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_PAN), 0.5f);
        // A change after opening has to reach the stream that is already there, not only the next
        // one.
        e.setVolume(80);
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_VOL), 0.8f);
    }
}

TEST_F(DsdTest, OnACapableDeviceDsdOverPcmIsBitExactAndEnds)
{
    const auto dsf = writeDsf("tone.dsf", 2822400, 1.0);
    for (const DsdPlayModeConfig mode : {DsdPlayModeConfig::dop, DsdPlayModeConfig::dopAA}) {
        AudioEngine& e = makeDsdEngine(capable);
        e.setDsdPlayType(mode);
        // Volume, balance and gain are all moved off neutral before opening, so the 1, 0 and 1
        // read back show that none was applied. Over PCM the samples hold raw DSD bits, and
        // scaling them would destroy the signal.
        e.setVolume(40);
        e.setBalance(-50);
        e.setGainOf([](const QString&) { return 0.5f; });
        LogCapture log;
        e.openStream(q(dsf));
        const KA_CHANNELINFO info = AudioEngineTestPeer::channelInfo(e);
        EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_DSD);
        // 2822400 / 16 = 176400 frames a second, which fits under the 192000 of the capable
        // device.
        EXPECT_EQ(info.freq, 2822400u / 16);
        EXPECT_TRUE(info.flags & (mode == DsdPlayModeConfig::dop ? KA_DSD_DOP : KA_DSD_DOP_AA));
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_VOL), 1.0f);
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_PAN), 0.0f);
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_GAIN), 1.0f) << "no level changes DSD";
        // Later changes must be held back as well, since the setters otherwise act on the open
        // stream at once.
        e.setVolume(90);
        e.setBalance(100);
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_VOL), 1.0f);
        EXPECT_FLOAT_EQ(attribute(KA_ATTRIB_PAN), 0.0f);
        EXPECT_FALSE(log.contains("Play with PCM"));
        ASSERT_TRUE(KA_ChannelPlay(AudioEngineTestPeer::stream(e), false));
        ASSERT_TRUE(delegate().waitFor("ended"));
        EXPECT_FALSE(e.hasStream());
    }
}

TEST_F(DsdTest, ADsdRateAboveTheDevicesHighestIsPlayedAsPcm)
{
    const auto dsf = writeDsf("dsd128.dsf", 5644800, 0.5);
    // The helper still says the device can play DSD, so the fallback comes from the rate alone:
    // 5644800 / 16 = 352800, above 192000.
    AudioEngine& e = makeDsdEngine(capable);
    e.setDsdPlayType(DsdPlayModeConfig::dop);
    LogCapture log;
    e.openStream(q(dsf));
    EXPECT_TRUE(log.contains("DSD frequency: 352800 Max device available frequency 192000. Play with PCM"));
    EXPECT_EQ(AudioEngineTestPeer::channelInfo(e).ctype, KA_CTYPE_STREAM_DSD_PCM);
}

TEST_F(DsdTest, MovingToASoundServerGoesOnAsPcmAtThePosition)
{
    // Bit-exact on the capture output; then a sound server (a throw-away
    // one that mixes, as a real one does) is chosen while it plays.
    RecordingOutput server("kavioserver", "Test server", audio::OutputDescriptor::server, {{"mix", "Mixer"}});
    const auto capture = makeTempDir("dop-move") / "dop.wav";
    // The variable would override parts.outputDevice, so it is taken out before the engine is made
    // and its value kept for the end.
    const QByteArray forced = qgetenv("KAVIO_AUDIO_DEVICE");
    qunsetenv("KAVIO_AUDIO_DEVICE");
    // Paced to real time; an unpaced output could run through the four seconds before the device
    // is changed.
    ConfigScope paced(KA_CONFIG_NOSOUND_SPEED, 1);
    AudioEngine::Parts parts;
    parts.dsdHelper = std::make_unique<FakeDsdHelper>(capable);
    parts.outputDevice = QString::fromStdString("capture:" + capture.string());
    AudioEngine& e = makeEngine(std::move(parts));
    e.setDsdPlayType(DsdPlayModeConfig::dop);
    e.openStream(q(writeDsf("long.dsf", 2822400, 4.0)));
    ASSERT_TRUE(e.isDsdStream());
    e.play();
    // Half a second in, a restart from zero would miss the 0.3 s tolerance below, so the position
    // check can tell going on from starting over.
    ASSERT_TRUE(waitUntil([&] { return e.position().value_or(0) > 0.5; }));
    const double before = *e.position();
    LogCapture log;
    ASSERT_TRUE(e.setOutputDevice(QStringLiteral("kavioserver:mix")));
    EXPECT_TRUE(e.outputMixes());
    EXPECT_TRUE(log.contains("goes on converted to PCM"));
    EXPECT_FALSE(e.isDsdStream());
    EXPECT_EQ(AudioEngineTestPeer::channelInfo(e).ctype, KA_CTYPE_STREAM_DSD_PCM);
    EXPECT_EQ(e.playbackState().kind, State::Kind::playing);
    EXPECT_NEAR(e.position().value_or(-1), before, 0.3);
    EXPECT_TRUE(waitUntil([&] { return server.frames("mix").size() > 4096; })) << "the server gets PCM";
    e.stop();
    // The engine goes while the server object still exists, and only then are the variable and the
    // library-wide device name put back for later tests.
    destroyEngine();
    qputenv("KAVIO_AUDIO_DEVICE", forced);
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
}

TEST_F(DsdTest, OtherFilesAreNeverOpenedAsDsd)
{
    AudioEngine& e = makeDsdEngine(capable);
    // The play type is set to DSD over PCM on a capable device, so only the file's own format can
    // keep this stream ordinary PCM.
    e.setDsdPlayType(DsdPlayModeConfig::dop);
    e.openStream(q(AudioFixtures::lavfi("tone.wav", "sine=frequency=440:duration=1", "-c:a pcm_s16le")));
    EXPECT_EQ(AudioEngineTestPeer::channelInfo(e).ctype, KA_CTYPE_STREAM_WAV_PCM);
}

} // namespace
} // namespace kavio::test
