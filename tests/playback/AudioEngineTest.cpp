// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's set-up (library, extensions, add-ons) and its streams from
// local files: opening, errors, ends, segments, stop and the output rate.
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"

#include <QSet>

#include <fstream>

#include <unistd.h>

namespace kavio::test {
namespace {

using ::testing::ElementsAre;

// Builds engines on the library's no-sound device, feeds them small generated files and compares
// three views of the result: the engine's accessors, the library's state for the raw handle, and
// the captured log. engine() gives the fixture's engine, while makeEngine() takes the parts a test
// replaces, such as the output device, the add-on folder or the device information. A LogCapture
// has to exist before the call whose messages it should see. Ends are reported asynchronously, so
// tests wait for the delegate's events, and the output normally runs unpaced, which lets minutes
// of audio end quickly.
TEST_F(EngineTest, InitialisesOnTheNoSoundDeviceAndKnowsTheAudioExtensions)
{
    LogCapture log;
    AudioEngine& e = makeEngine();
    EXPECT_TRUE(log.contains("Initializing audio engine successfully"));
    EXPECT_FALSE(log.containsError("Can't init audio engine"));
    EXPECT_EQ(KA_GetDevice(), KA_DEVICE_NOSOUND);
    EXPECT_TRUE(log.contains("No framework directory. Cancelling load plugins"));

    // The list must equal the library's own, order included, because no add-on was loaded to
    // extend it.
    QStringList expected;
    for (const std::string& ext : KA_FileExtensions())
        expected << QString::fromStdString(ext);
    EXPECT_EQ(e.supportedExtensions(), expected);
    for (const char* ext : {"mp3", "flac", "wav", "ogg", "dsf", "dff"})
        EXPECT_TRUE(e.supportedExtensions().contains(QString::fromLatin1(ext))) << ext;
    // Playlists and cue sheets name audio files but hold no audio, so they must not count as
    // playable.
    for (const char* ext : {"m3u", "pls", "cue", "m3u8"})
        EXPECT_FALSE(e.supportedExtensions().contains(QString::fromLatin1(ext))) << ext;

    // The values of an engine nobody has set. Tests that need another volume or balance set it
    // themselves.
    EXPECT_FALSE(e.hasStream());
    EXPECT_EQ(e.volume(), 10);
    EXPECT_EQ(e.balance(), 0);
    EXPECT_FALSE(e.equalizerEnabled());
    EXPECT_EQ(e.dsdPlayType(), DsdPlayModeConfig::pcm);
    EXPECT_EQ(e.equalizer().preamp, 31);
    for (int b : e.equalizer().bands)
        EXPECT_EQ(b, 31);
}

TEST_F(EngineTest, AnInitialisationThatFailsIsLoggedAndTheEngineStaysUsable)
{
    // The library was set up by someone else: the engine's own call fails.
    ASSERT_TRUE(KA_Init(KA_DEVICE_NOSOUND, 44100, 0));
    LogCapture log;
    AudioEngine& e = makeEngine();
    // The second KA_Init() in a process fails with code 14, for which there is no text of its own,
    // so both messages say Unknown error.
    EXPECT_TRUE(log.containsError("Code:14, Unknown error"));
    EXPECT_TRUE(log.containsError("Can't init audio engine: Unknown error"));
    EXPECT_FALSE(log.contains("Initializing audio engine successfully"));
    EXPECT_FALSE(e.supportedExtensions().isEmpty());
    // Streams still open because the first KA_Init() left the library running. The engine must not
    // take its own failed call to mean that there is no output.
    e.openStream(q(AudioFixtures::lavfi("short.wav", "sine=frequency=440:duration=1", "-c:a pcm_s16le")));
    EXPECT_TRUE(e.hasStream());
}

TEST_F(EngineTest, AnOutputDeviceThatCantBeOpenedFallsBackToNoSound)
{
    // The chosen output (the settings' value) comes with the engine's parts.
    AudioEngine::Parts parts;
    parts.outputDevice = QStringLiteral("hw:99,0");
    const QByteArray forced = qgetenv("KAVIO_AUDIO_DEVICE");
    // The variable also names a device, so it is taken away while this engine is made and the
    // chosen output counts. It is put back before the first check, so that later engines find it
    // again whatever the checks say.
    qunsetenv("KAVIO_AUDIO_DEVICE");
    LogCapture log;
    makeEngine(std::move(parts));
    const int device = KA_GetDevice();
    qputenv("KAVIO_AUDIO_DEVICE", forced);
    EXPECT_EQ(device, KA_DEVICE_NOSOUND);
    EXPECT_TRUE(log.contains("hw:99,0"));
    EXPECT_TRUE(log.contains("Initializing audio engine successfully"));
    destroyEngine();
    // The device name is a setting of the library and outlives the engine, so it is reset for the
    // tests that follow.
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
}

TEST(AudioEngineErrorTest, DescribesTheCodesCallersShow)
{
    // Codes without a text of their own, among them 0 and negative ones, give Unknown error
    // instead of an empty text. what() carries the same words as the localized description.
    const std::vector<std::pair<int, QString>> cases = {
        {2, "Can't open audio stream"},
        {5, "Invalid handle"},
        {41, "unsupported file format"},
        {37, "Unknown error"},
        {-1, "Unknown error"},
        {0, "Unknown error"},
        {KA_ERROR_TIMEOUT, "opening took too long"},
        {KA_ERROR_CANCELLED, "opening was cancelled"},
    };
    for (const auto& [code, text] : cases) {
        const AudioEngineError error(code);
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.localizedDescription(), text) << code;
        EXPECT_EQ(std::string(error.what()), text.toStdString());
    }
}

// ---------------------------------------------------------------- add-ons

TEST(AudioEngineAddonTest, AnExtensionFilterGivesItsExtensions)
{
    // The filter is split at semicolons, each piece loses its leading star and dot, and empty
    // pieces are dropped: *.a;;*.b gives a and b, not three entries.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"*.dsf;*.dff;*.dsd", {"dsf", "dff", "dsd"}},
        {"*.mod", {"mod"}},
        {"", {}},
        {";;", {}},
        {"*.a;;*.b", {"a", "b"}},
    };
    for (const auto& [filter, exts] : cases)
        EXPECT_EQ(AudioEngine::extensionsOfFilter(filter), exts) << filter.toStdString();
}

TEST_F(EngineTest, AnAddonThatFailsToLoadStopsTheLoadingAndIsLogged)
{
    const auto folder = makeTempDir("lib");
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // Plain text under a library's name: the file can be found and read, but loading it fails.
    auto garbage = [&](const std::string& name) {
        std::ofstream(folder / name) << "not a shared library";
        std::filesystem::permissions(folder / name, std::filesystem::perms(0644));
    };
    garbage("LIBKAVIO-AUDIO.SO"); // the library itself, whatever the case: never loaded
    garbage("libkavio-audio-a.so"); // fails: the rest is not read
    garbage("libkavio-audio-b.so");
    garbage("other.so"); // not an add-on
    garbage(".libkavio-audio-h.so"); // hidden
    LogCapture log;
    AudioEngine::Parts parts;
    parts.addonFolder = folder.string();
    makeEngine(std::move(parts));
    // The message appears even for an add-on that fails to load, so its absence for the second one
    // shows that the loading ended at the first. This also needs the names to be taken in sorted
    // order, whatever order the folder lists them in.
    EXPECT_TRUE(log.contains("Read plugin: " + (folder / "libkavio-audio-a.so").string()));
    EXPECT_FALSE(log.contains("Read plugin: " + (folder / "libkavio-audio-b.so").string()));
    EXPECT_FALSE(log.contains("LIBKAVIO-AUDIO.SO"));
    EXPECT_FALSE(log.contains("other.so"));
    EXPECT_FALSE(log.contains(".libkavio-audio-h.so"));
    // The failure is logged twice, first with the library's code and then as the reason why
    // loading the add-ons was given up.
    EXPECT_TRUE(log.containsError("Code:2, Can't open audio stream"));
    EXPECT_TRUE(log.containsError("Error init plugins: Can't open audio stream"));
}

TEST_F(EngineTest, AnEmptyAddonFolderKeepsEachExtensionOnce)
{
    const auto folder = makeTempDir("lib");
    AudioEngine::Parts parts;
    parts.addonFolder = folder.string();
    AudioEngine& e = makeEngine(std::move(parts));
    const QStringList exts = e.supportedExtensions();
    // A set drops duplicates, so equal sizes mean that no extension is listed twice.
    EXPECT_EQ(exts.size(), QSet<QString>(exts.begin(), exts.end()).size());
    EXPECT_FALSE(exts.isEmpty());
}

TEST_F(EngineTest, AnAddonFolderThatCantBeListedIsLogged)
{
    // Permissions don't keep root from listing a folder, so the failure can't be produced there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists any folder";
    const auto folder = makeTempDir("lib");
    std::filesystem::permissions(folder, std::filesystem::perms::none);
    LogCapture log;
    AudioEngine::Parts parts;
    parts.addonFolder = folder.string();
    AudioEngine& e = makeEngine(std::move(parts));
    // Given back before the checks, so the folder is accessible again however they turn out.
    std::filesystem::permissions(folder, std::filesystem::perms(0700));
    EXPECT_TRUE(log.containsError("Error init plugins: Permission denied"));
    // Without add-ons the engine is left with exactly the library's own extensions.
    EXPECT_EQ(e.supportedExtensions().size(), static_cast<qsizetype>(KA_FileExtensions().size()));
}

// ---------------------------------------------------------------- opening

TEST_F(EngineTest, AFileThatCantBeOpenedThrowsItsCode)
{
    std::vector<uint8_t> noise(20000);
    // A fixed seed gives the same noise on every run, so the file can't happen to look like audio
    // just once in a while.
    uint32_t x = 12345;
    for (auto& b : noise) {
        x = x * 1103515245 + 12345;
        // The low bits of such a generator repeat after a few steps, so the byte is taken from the
        // higher ones.
        b = static_cast<uint8_t>(x >> 16);
    }
    struct Case {
        QString path;
        int code;
    };
    // What can't be opened as a file, be it missing or a folder, gives FILEOPEN. A file that opens
    // but holds no audio the library knows, even an empty one, gives FILEFORM. The extension in
    // the name makes no difference.
    const std::vector<Case> cases = {
        {q(makeTempDir("m") / "missing.mp3"), KA_ERROR_FILEOPEN},
        {q(writeBytes("noise.mp3", noise)), KA_ERROR_FILEFORM},
        {q(writeBytes("empty.flac", {})), KA_ERROR_FILEFORM},
        {q(makeTempDir("folder.mp3")), KA_ERROR_FILEOPEN},
    };
    for (const Case& c : cases) {
        // A new capture for each path, so the message of one failure can't satisfy the check of
        // the next.
        LogCapture log;
        try {
            engine().openStream(c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const AudioEngineError& error) {
            EXPECT_EQ(error.code(), c.code) << c.path.toStdString();
            EXPECT_TRUE(log.containsError("Code:" + std::to_string(c.code) + ", " +
                                          AudioEngineError::descriptionOf(c.code).toStdString()));
        }
        EXPECT_FALSE(engine().hasStream());
        // A failed opening leaves neither a stream nor a description behind. The cases share one
        // engine, so each also shows that the failure before it did no harm.
        EXPECT_EQ(AudioEngineTestPeer::channelInfo(engine()).freq, 0u);
    }
}

TEST_F(EngineTest, AnOpenedStreamIsDescribedReadyAndNotPlaying)
{
    AudioEngine& e = engine();
    const auto flac = AudioFixtures::lavfi("tone.flac", "sine=frequency=440:duration=2:sample_rate=44100",
                                           "-ac 2 -c:a flac");
    e.openStream(q(flac));
    ASSERT_TRUE(e.hasStream());
    const KA_CHANNELINFO info = AudioEngineTestPeer::channelInfo(e);
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_FLAC);
    EXPECT_TRUE(info.flags & KA_SAMPLE_FLOAT);
    EXPECT_EQ(std::string(info.filename), flac.string());
    EXPECT_EQ(KA_ChannelIsActive(AudioEngineTestPeer::stream(e)), KA_ACTIVE_STOPPED);
    EXPECT_EQ(KA_ChannelGetPosition(AudioEngineTestPeer::stream(e), KA_POS_BYTE), 0u);
    // Opening a file is silent for the delegate, unlike an internet stream, which announces that
    // it is connecting.
    EXPECT_TRUE(delegate().events().empty());
}

TEST_F(EngineTest, OpeningAnotherStreamFreesTheOldOne)
{
    AudioEngine& e = engine();
    const auto wav = AudioFixtures::lavfi("short.wav", "sine=frequency=440:duration=1", "-c:a pcm_s16le");
    e.openStream(q(wav));
    const KA_HSTREAM first = AudioEngineTestPeer::stream(e);
    e.openStream(q(wav));
    EXPECT_NE(AudioEngineTestPeer::stream(e), first);
    EXPECT_TRUE(e.hasStream());
    float volume = -1;
    // The old handle must be unknown to the library, not just forgotten by the engine. The volume
    // keeps its -1 because the failed call writes nothing.
    EXPECT_FALSE(KA_ChannelGetAttribute(first, KA_ATTRIB_VOL, &volume));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    EXPECT_EQ(volume, -1);
}

TEST_F(EngineTest, AStreamThatEndsIsFreedAndTheDelegateHearsItInOrder)
{
    AudioEngine& e = engine();
    e.openStream(q(AudioFixtures::lavfi("short.wav", "sine=frequency=440:duration=1", "-c:a pcm_s16le")));
    const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
    ASSERT_TRUE(KA_ChannelPlay(h, false));
    ASSERT_TRUE(delegate().waitFor("ended"));
    // The last event comes after the end, so a list read right after "ended" could still be one
    // short.
    ASSERT_TRUE(delegate().waitFor("state", 2));
    EXPECT_THAT(delegate().events(), ElementsAre("state", "ended", "state"));
    EXPECT_EQ(delegate().streamAtEnd(), 0u); // freed before the delegate hears of the end
    EXPECT_EQ(delegate().ctypeAtEnd(), 0u);
    EXPECT_FALSE(e.hasStream());
    EXPECT_EQ(KA_ChannelIsActive(h), KA_ACTIVE_STOPPED);
    // A freed handle also counts as stopped, so only the error code tells it from a live stream
    // that isn't playing.
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
}

TEST_F(EngineTest, TheNextStreamOpenedFromTheEndHandlerStays)
{
    AudioEngine& e = engine();
    const auto wav = AudioFixtures::lavfi("short.wav", "sine=frequency=440:duration=1", "-c:a pcm_s16le");
    // Atomic because the handler runs while the test's own thread is waiting.
    std::atomic<KA_HSTREAM> next{0};
    // The engine is still dealing with the end of the first stream when this opens the next one.
    // Whatever it does after the handler must not free or forget the new stream.
    delegate().onTrackEnded = [&] {
        e.openStream(q(wav));
        next = AudioEngineTestPeer::stream(e);
    };
    e.openStream(q(wav));
    ASSERT_TRUE(KA_ChannelPlay(AudioEngineTestPeer::stream(e), false));
    // The second state event follows the handler, so by then the work at the end is done and the
    // new stream would already be gone if it were going to be.
    ASSERT_TRUE(delegate().waitFor("state", 2));
    ASSERT_NE(next.load(), 0u);
    EXPECT_EQ(AudioEngineTestPeer::stream(e), next.load());
    EXPECT_EQ(KA_ChannelIsActive(next), KA_ACTIVE_STOPPED);
    EXPECT_EQ(KA_ErrorGetCode(), KA_OK); // a live, not yet playing stream
}

TEST_F(EngineTest, StopFreesTheStreamAndTellsTheDelegateOnlyWhenThereWasOne)
{
    // The stream must still play when the stop comes: on the unpaced clock
    // its 30 seconds can end first when the test is held up, so this one
    // plays in real time.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    AudioEngine& e = engine();
    e.stop();
    EXPECT_TRUE(delegate().events().empty());
    e.openStream(q(AudioFixtures::lavfi("long.wav", "sine=frequency=440:duration=30", "-c:a pcm_s16le")));
    const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
    KA_ChannelPlay(h, false);
    e.stop();
    EXPECT_FALSE(e.hasStream());
    EXPECT_EQ(AudioEngineTestPeer::channelInfo(e).freq, 0u);
    // The description is cleared with the stream, since its file name is a pointer that must not
    // be used once the stream is freed.
    EXPECT_EQ(AudioEngineTestPeer::channelInfo(e).filename, nullptr);
    EXPECT_THAT(delegate().events(), ElementsAre("state"));
    KA_ChannelIsActive(h);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    // With the stream gone, another stop changes nothing, so the delegate still has its one event.
    e.stop();
    EXPECT_EQ(delegate().events().size(), 1u);
}

// ---------------------------------------------------------------- segments

TEST_F(EngineTest, ASegmentPlaysFromItsStartAndEndsAtStartPlusLength)
{
    // A CUE track: start 60, length 200 ends at 260 of a 270 s file.
    AudioEngine& e = engine();
    // 8 kHz mono keeps the long file small: 270 s * 8000 samples * 2 bytes is about 4.3 MB, a
    // tenth of what CD quality would take.
    e.openStream(q(AudioFixtures::lavfi("long-8k.wav", "sine=frequency=440:duration=270:sample_rate=8000",
                                        "-ac 1 -c:a pcm_s16le")),
                 60, 200);
    const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
    ASSERT_NE(h, 0u);
    const uint64_t at60 = KA_ChannelSeconds2Bytes(h, 60);
    // The stream stands at the segment's start as soon as it is open, before anything plays.
    EXPECT_EQ(KA_ChannelGetPosition(h, KA_POS_BYTE), at60);
    PositionWatch watch;
    // Two marks half a second either side of the expected end at 260. The first must be reached
    // and the second must not, which allows for some inaccuracy but not for playing on to 270.
    const uint64_t before = KA_ChannelSeconds2Bytes(h, 259.5);
    const uint64_t after = KA_ChannelSeconds2Bytes(h, 260.5);
    watch.watch(h, before);
    watch.watch(h, after);
    ASSERT_TRUE(KA_ChannelPlay(h, false));
    ASSERT_TRUE(delegate().waitFor("ended"));
    // Syncs come in order on one thread: what was reached is known by now.
    EXPECT_THAT(watch.reached(), ElementsAre(before));
    EXPECT_FALSE(e.hasStream());
}

TEST_F(EngineTest, AStartWithoutAUsableLengthPlaysTheWholeFile)
{
    AudioEngine& e = engine();
    const auto wav = AudioFixtures::lavfi("ten.wav", "sine=frequency=440:duration=10:sample_rate=8000",
                                          "-ac 1 -c:a pcm_s16le");
    // A start of zero or less without a length, a length of zero or less, and a length without a
    // start all mean no segment. With 5 and -3 the start is dropped too, so the file plays from 0
    // and not from 5.
    const std::vector<std::pair<std::optional<int64_t>, std::optional<int64_t>>> cases = {
        {0, std::nullopt}, {-5, std::nullopt}, {5, 0}, {5, -3}, {std::nullopt, 4}};
    for (const auto& [start, length] : cases) {
        e.openStream(q(wav), start, length);
        EXPECT_EQ(KA_ChannelGetPosition(AudioEngineTestPeer::stream(e), KA_POS_BYTE), 0u);
        EXPECT_FALSE(e.segment().has_value());
    }
    // The last one plays to the file's end.
    PositionWatch watch;
    const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
    // Well past 4 seconds, where the last case would have ended had its length been used without a
    // start.
    const uint64_t nine = KA_ChannelSeconds2Bytes(h, 9.5);
    watch.watch(h, nine);
    KA_ChannelPlay(h, false);
    ASSERT_TRUE(delegate().waitFor("ended"));
    EXPECT_THAT(watch.reached(), ElementsAre(nine));
}

TEST_F(EngineTest, ASegmentReachingPastTheEndOrWithoutALengthEndsWithTheFile)
{
    AudioEngine& e = engine();
    const auto wav = AudioFixtures::lavfi("ten.wav", "sine=frequency=440:duration=10:sample_rate=8000",
                                          "-ac 1 -c:a pcm_s16le");
    // Both bounds are cut to the file's 10 seconds: 8 plus 200 ends at 10, and a start of 60
    // becomes 10, which leaves an empty segment instead of an error.
    struct Case {
        int64_t start;
        std::optional<int64_t> length;
        double from; // seconds into the file
        double to;
    };
    // No length (a sheet's last track): from the start to the file's end.
    for (const Case& c : {Case{2, 3, 2, 5}, Case{8, 200, 8, 10}, Case{60, 200, 10, 10}, Case{3, std::nullopt, 3, 10},
                          Case{60, std::nullopt, 10, 10}}) {
        SCOPED_TRACE(c.start);
        LogCapture log;
        e.openStream(q(wav), c.start, c.length);
        ASSERT_TRUE(e.hasStream());
        // The bounds have to be cut before they reach the library, where a position past the end
        // would fail and be logged with its code.
        EXPECT_FALSE(log.containsError("Code:"));
        const auto segment = e.segment();
        ASSERT_TRUE(segment.has_value());
        const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
        EXPECT_DOUBLE_EQ(KA_ChannelBytes2Seconds(h, segment->startByte), c.from);
        EXPECT_DOUBLE_EQ(KA_ChannelBytes2Seconds(h, segment->endByte), c.to);
        EXPECT_DOUBLE_EQ(KA_ChannelBytes2Seconds(h, KA_ChannelGetPosition(h, KA_POS_BYTE)), c.from);
    }
    // A segment belongs to its stream: opening the file without bounds clears it, and so does
    // stopping.
    e.openStream(q(wav));
    EXPECT_FALSE(e.segment().has_value());
    e.openStream(q(wav), 1, 2);
    e.stop();
    EXPECT_FALSE(e.segment().has_value());
}

// ---------------------------------------------------------------- output rate

TEST_F(EngineTest, TheOutputFollowsTheStreamsRate)
{
    AudioEngine& e = engine();
    struct Case {
        int rate; // of the file opened
        int current; // of the output before
        bool changes;
    };
    // The cases build on each other, as the output keeps the rate of the file before. The second
    // one opens at the rate already set and must not switch.
    for (const Case c : {Case{48000, 44100, true}, Case{48000, 48000, false}, Case{44100, 48000, true}}) {
        const std::string rate = std::to_string(c.rate);
        LogCapture log;
        e.openStream(q(AudioFixtures::lavfi(rate + ".wav", "sine=frequency=440:duration=1:sample_rate=" + rate,
                                            "-c:a pcm_s16le")));
        EXPECT_TRUE(log.contains("Device ID: 0 Device name: No sound Transport: virt Frequency Current: " +
                                 std::to_string(c.current)));
        EXPECT_EQ(log.contains("Change output frequency from: " + std::to_string(c.current) + " to " + rate),
                  c.changes);
        // The check above looks for the exact rates. This one also rules out a change between any
        // others when none is expected.
        EXPECT_EQ(log.contains("Change output frequency"), c.changes);
        KA_INFO info{};
        ASSERT_TRUE(KA_GetInfo(&info));
        EXPECT_EQ(info.freq, static_cast<uint32_t>(c.rate));
    }
}

TEST_F(EngineTest, ARateTheOutputRefusesIsLoggedAndTheStreamStillOpens)
{
    AudioEngine& e = engine();
    LogCapture log;
    e.openStream(q(AudioFixtures::lavfi("800.wav", "sine=frequency=100:duration=1:sample_rate=800", "-c:a pcm_s16le")));
    EXPECT_TRUE(e.hasStream());
    // The attempt is logged before its result is known, so the message appears although the output
    // then refuses.
    EXPECT_TRUE(log.contains("Change output frequency from: 44100 to 800"));
    EXPECT_TRUE(log.containsError("Code:25, Unknown error"));
    EXPECT_TRUE(log.containsError("CoreAudio error: Unknown error"));
    KA_INFO info{};
    ASSERT_TRUE(KA_GetInfo(&info));
    // The output stays at its old rate and the 800 Hz stream is open all the same, since a failed
    // switch is no reason to give up the file.
    EXPECT_EQ(info.freq, 44100u);
}

TEST_F(EngineTest, BluetoothOutputAndFailedDeviceQueriesLeaveTheRateAlone)
{
    struct Case {
        uint32_t transport;
        bool fail;
    };
    // A 48000 Hz file on a 44100 Hz output would normally switch the rate. Here the kind of
    // connection or the failed query has to prevent it.
    for (const Case c : {Case{AudioEngineDeviceInfo::transportBluetooth, false},
                         Case{AudioEngineDeviceInfo::transportBluetoothLE, false}, Case{0x75736220, true}}) {
        // The fake is set up completely before it is moved into the parts, because the engine owns
        // it from then on. Each case makes a new engine, so the output starts at 44100 again.
        auto device = std::make_unique<FakeDeviceInfo>();
        device->transport = c.transport;
        device->fail = c.fail;
        AudioEngine::Parts parts;
        parts.deviceInfo = std::move(device);
        AudioEngine& e = makeEngine(std::move(parts));
        LogCapture log;
        e.openStream(
            q(AudioFixtures::lavfi("48k.wav", "sine=frequency=440:duration=1:sample_rate=48000", "-c:a pcm_s16le")));
        EXPECT_TRUE(e.hasStream());
        EXPECT_FALSE(log.contains("Change output frequency"));
        KA_INFO info{};
        ASSERT_TRUE(KA_GetInfo(&info));
        EXPECT_EQ(info.freq, 44100u);
        // A failed query gives just the error, with no device line. Otherwise the line is made
        // from the fake's answers, and the unchanged rate is the engine's decision.
        if (c.fail)
            EXPECT_TRUE(log.containsError("CoreAudio error: Output device query failed (error 23)"));
        else
            EXPECT_TRUE(log.contains("Device ID: 7 Device name: Test DAC Transport: " +
                                     AudioEngineDeviceInfo::fourCharText(c.transport).toStdString() +
                                     " Frequency Current: 44100 Max: 192000"));
    }
}

} // namespace
} // namespace kavio::test
