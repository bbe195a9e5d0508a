// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostTestKit.h"

#include <QFile>

#include <gmock/gmock.h>

namespace kavio::test {
namespace {

// The test calls play() once and then only waits, so each step to the next entry is the host's
// own. Five tracks of 0.4 s at real time take about two seconds in all.
TEST_F(HostTest, AFiveItemQueuePlaysToTheEndAdvancingAfterEachTrack)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << q(toneFile(0.4, 300 + 100 * i));
    fill(files);
    queue->setActiveIndex(0);
    // Real time, so each start is seen before its track ends.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);

    host->play();
    ASSERT_TRUE(delegate->waitForEnded(5));
    // Waiting for the worker after the fifth end gives a start requested too many the time to
    // happen, so the checks below would see it.
    host->waitForPlayWorker();

    std::vector<std::string> expected;
    for (const QString& f : files)
        expected.push_back(f.toStdString());
    // Comparing the whole list catches a skipped track, a repeated one and a wrong order at once.
    EXPECT_EQ(delegate->started(), expected);
    // The last item stays active; repeat is off, so nothing more starts.
    EXPECT_EQ(queue->activeIndex(), 4);
    EXPECT_EQ(host->playbackState().kind, State::Kind::stopped);
    EXPECT_FALSE(engine->hasStream());
}

// The unreadable item sits between two good ones, so the active index alone tells whether the
// queue moved: 1 means it stayed on the broken entry, 2 that it stepped past it.
TEST_F(HostTest, AnItemThatCantBeOpenedMovesTheQueueOnUnlessAdvancedManually)
{
    const auto dir = makeTempDir("broken");
    const auto broken = dir / "broken.wav";
    {
        QFile f(q(broken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' carry no WAV header, so the file exists and can be read but can't be
        // opened as audio.
        f.write(QByteArray(4096, 'x'));
    }
    const QString good = q(toneFile(5, 500));
    fill({good, q(broken), good});

    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual advance" : "automatic advance");
        config.common.playlistManuallyAdvanced = manual;
        LogCapture log;
        playAndWait(1);
        EXPECT_EQ(host->playbackState().kind, State::Kind::stopped);
        EXPECT_FALSE(engine->hasStream());
        // The automatic step selects item 2 but doesn't play it: the host is stopped in both
        // rounds, and started() stays empty although item 2 is a good file.
        EXPECT_EQ(queue->activeIndex(), manual ? 1 : 2);
        EXPECT_TRUE(delegate->started().empty());
    }
}

// Two clocks are compared here: the host's, which starts at 0 for the cue track, and the stream's,
// which counts from the start of the audio file.
TEST_F(HostTest, ACueTrackPlaysOnlyItsSegmentAndAdvancesToTheNextTrack)
{
    const auto dir = makeTempDir("cue");
    const auto audio = toneFile(6, 440);
    const auto cue = dir / "album.cue";
    {
        QFile f(q(cue));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // INDEX times are minutes:seconds:frames, so the three tracks begin at 0, 2 and 4 s of a 6
        // s file. Track two has no length of its own; its 2 s come from the next track's start, 4
        // - 2.
        f.write(QByteArray("FILE \"") + QByteArray::fromStdString(audio.string()) +
                "\" WAVE\n"
                "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:02:00\n"
                "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 00:04:00\n");
    }
    queue->add({q(cue)});
    queue->queue().sync([] {}); // the count answers at once while a fill runs
    ASSERT_EQ(queue->count(), 3);
    const auto second = queue->item(1);
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(second->beginOffset, 2);
    ASSERT_EQ(second->duration, 2);

    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    playAndWait(1);
    ASSERT_EQ(host->playbackState().kind, State::Kind::playing);
    // Playback starts at the track's offset into the file; the host counts
    // the track's own time from there.
    const std::optional<double> at = host->position();
    ASSERT_TRUE(at.has_value());
    EXPECT_GE(*at, 0.0);
    EXPECT_LT(*at, 1.5);
    // The raw stream gives the place in the file, which the host's position hides: at the start of
    // track two the host says about 0 and the stream about 2 s.
    const KA_HSTREAM h = AudioEngineTestPeer::stream(*engine);
    const uint64_t fileAt = KA_ChannelGetPosition(h, KA_POS_BYTE);
    EXPECT_GE(KA_ChannelBytes2Seconds(h, fileAt), 2.0 - 0.01);
    EXPECT_EQ(host->duration(), std::optional<double>(2.0));
    // It ends at the next track's offset: a position sync past it never fires.
    PositionWatch watch;
    // Both marks are in file time. The segment covers 2 to 4 s, so 3.5 s lies half a second inside
    // its end and 4.5 s half a second beyond it, still within the 6 s file.
    const uint64_t past = KA_ChannelSeconds2Bytes(h, 4.5);
    const uint64_t inside = KA_ChannelSeconds2Bytes(h, 3.5);
    watch.watch(h, inside);
    watch.watch(h, past);

    // Pacing is dropped only now, with both marks set; an unpaced stream could have run past 3.5 s
    // before the watch was in place.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 0);
    ASSERT_TRUE(delegate->waitForEnded(1));
    host->waitForPlayWorker();
    // The inner mark has to be there as well: it shows that the watch works, which gives the
    // missing outer one its meaning.
    EXPECT_EQ(watch.reached(), std::vector<uint64_t>{inside});
    EXPECT_GE(queue->activeIndex(), 2);
}

// The item is built by hand instead of read from a cue sheet, so its length can be larger than
// what the file has left.
TEST_F(HostTest, ASegmentIsTimedFromItsStartAndEndsWithTheFile)
{
    const QString audio = q(toneFile(6, 470));
    struct Case {
        int64_t begin;
        int64_t length;
        double duration; // what the host reports
    };
    // The second reaches past the file's end (a sheet's last track with a
    // length of its own): it plays to the end of the file.
    for (const Case& c : {Case{1, 3, 3.0}, Case{4, 10, 2.0}}) {
        // For {4, 10} the 6 s file leaves 6 - 4 = 2 s, so the host reports 2.0 and not the 10
        // asked for; {1, 3} ends at 4 s and keeps its full 3.0.
        SCOPED_TRACE(c.begin);
        queue->clear();
        PlaylistItem item(audio);
        item.title = QStringLiteral("Track");
        item.beginOffset = c.begin;
        item.duration = c.length;
        queue->appendRestoredItems({item});
        KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
        playAndWait(0);
        ASSERT_EQ(host->playbackState().kind, State::Kind::playing);
        const std::optional<double> duration = host->duration();
        ASSERT_TRUE(duration.has_value());
        EXPECT_NEAR(*duration, c.duration, 0.01);

        // Seeking is within the segment too.
        host->setPosition(1.0);
        const std::optional<double> at = host->position();
        ASSERT_TRUE(at.has_value());
        EXPECT_NEAR(*at, 1.0, 0.25);
        const KA_HSTREAM h = AudioEngineTestPeer::stream(*engine);
        const double fileAt = KA_ChannelBytes2Seconds(h, KA_ChannelGetPosition(h, KA_POS_BYTE));
        // Position 1.0 of the track is begin + 1 in the file: 2 s in the first case, 5 s in the
        // second. The tolerance of 0.25 covers the time that passes between the seek and the
        // reading.
        EXPECT_NEAR(fileAt, double(c.begin) + 1.0, 0.25);
        host->setPosition(-3.0); // no such place: nothing moves
        EXPECT_NEAR(host->position().value_or(-1), 1.0, 0.25);

        // Unpaced, it runs to its end (an error at opening would have left no stream playing).
        KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 0);
        host->waitForPlayWorker();
        ASSERT_TRUE(waitUntil([&] { return !engine->hasStream(); }));
        EXPECT_FALSE(host->duration().has_value());
    }
    // The delegate counts across both rounds, so each of the two segments has to report its end,
    // including the one cut short by the end of the file.
    EXPECT_TRUE(delegate->waitForEnded(2));
}

// The tracks last 30 s at real time, so none ends by itself during the test and each change of the
// active item comes from a press. Four presses from item 0 lead to item 4; item 5 is there so that
// a step too many would show.
TEST_F(HostTest, RapidNextPressesEndOnTheLastPressedItemWithOneStreamPlaying)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << q(toneFile(30, 200 + 50 * i));
    fill(files);
    playAndWait(0);
    ASSERT_EQ(host->playbackState().kind, State::Kind::playing);

    // There is no wait between the presses, so new requests can reach the worker while it is still
    // busy with an earlier one.
    for (int i = 0; i < 4; ++i)
        host->next();
    host->waitForPlayWorker();

    EXPECT_EQ(queue->activeIndex(), 4);
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    EXPECT_EQ(streamFile(), files[4].toStdString());
    // Whatever was opened on the way is freed: the last start is item 4.
    ASSERT_FALSE(delegate->started().empty());
    // Only the last start is compared, because how many of the items in between get as far as
    // starting depends on timing.
    EXPECT_EQ(delegate->started().back(), files[4].toStdString());
}

TEST_F(HostTest, SteppingWhileStoppedOnlyMovesTheActiveItemAndWhilePausedPlaysTheNewOne)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << q(toneFile(30, 250 + 50 * i));
    fill(files);
    // Starting in the middle of five leaves room to step both ways.
    queue->setActiveIndex(2);

    host->next();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 3);
    EXPECT_FALSE(engine->hasStream());

    host->previous();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 2);
    EXPECT_FALSE(engine->hasStream());

    // Without an index the active item plays, 2 here, so the step taken while paused has to land
    // on 3.
    playAndWait();
    host->pause();
    ASSERT_EQ(host->playbackState().kind, State::Kind::paused);
    host->next();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 3);
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    EXPECT_EQ(streamFile(), files[3].toStdString());

    // Next on the last item with repeat off changes nothing.
    playAndWait(4);
    const KA_HSTREAM last = AudioEngineTestPeer::stream(*engine);
    host->next();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 4);
    // The index would also be 4 if the last track had been started over; the unchanged handle
    // shows that the stream was left alone.
    EXPECT_EQ(AudioEngineTestPeer::stream(*engine), last);
}

// An unchanged stream handle is what proves a resume. The pause follows soon after the start, so a
// position near the old one would fit a fresh start as well.
TEST_F(HostTest, PlayWhilePausedResumesTheSameStreamAtTheSamePlace)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    fill({q(toneFile(30, 600))});
    playAndWait(0);
    const KA_HSTREAM stream = AudioEngineTestPeer::stream(*engine);
    ASSERT_NE(stream, 0u);
    host->pause();
    ASSERT_EQ(host->playbackState().kind, State::Kind::paused);
    const std::optional<double> at = host->position();
    // Read after the pause, so that the pause's own notice isn't counted and the resume accounts
    // for exactly one more.
    const int before = delegate->states();

    playAndWait();
    EXPECT_EQ(AudioEngineTestPeer::stream(*engine), stream);
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    ASSERT_TRUE(host->position().has_value());
    EXPECT_GE(*host->position(), *at);
    EXPECT_LT(*host->position(), *at + 2.0);
    EXPECT_EQ(delegate->states(), before + 1);

    // Pause toggles; with no stream it does nothing and tells nobody.
    host->pause();
    host->stop();
    // Taken after stop() for the same reason: from here on a single further notice would mean that
    // pause() reported something without a stream.
    const int stopped = delegate->states();
    host->pause();
    EXPECT_EQ(delegate->states(), stopped);
    EXPECT_EQ(host->playbackState().kind, State::Kind::stopped);
}

// Not even a state notice is expected, so listeners aren't told of a change that didn't happen.
TEST_F(HostTest, PlayWithAnEmptyQueueChangesNothing)
{
    playAndWait();
    EXPECT_EQ(delegate->states(), 0);
    EXPECT_FALSE(engine->hasStream());
}

TEST_F(HostTest, SeekingMovesThePositionAndReadingsFollowTheStream)
{
    // Without a stream.
    EXPECT_FALSE(host->position().has_value());
    EXPECT_FALSE(host->duration().has_value());
    EXPECT_FALSE(host->isSeekable());
    EXPECT_EQ(host->bitrate(), 0);
    EXPECT_EQ(host->sampleRate(), 0);
    EXPECT_EQ(host->channels(), 0);
    EXPECT_EQ(host->playbackState().kind, State::Kind::stopped);
    // A seek without a stream is dropped; the position stays empty and doesn't turn into 3.0.
    host->setPosition(3.0);
    EXPECT_FALSE(host->position().has_value());
    EXPECT_EQ(host->leftVuMeter(), 0);
    EXPECT_EQ(host->rightVuMeter(), 0);

    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    fill({q(toneFile(20, 700))});
    playAndWait(0);
    ASSERT_TRUE(host->isSeekable());
    ASSERT_TRUE(host->duration().has_value());
    EXPECT_NEAR(*host->duration(), 20.0, 0.05);
    EXPECT_EQ(host->sampleRate(), 8000);
    EXPECT_EQ(host->channels(), 1);

    host->setPosition(12.5);
    ASSERT_TRUE(host->position().has_value());
    // The lower bound allows for rounding to a whole sample or block, the upper one for the real
    // time that goes by before the reading.
    EXPECT_GE(*host->position(), 12.5 - 0.01);
    EXPECT_LT(*host->position(), 14.0);
    host->setPosition(std::nullopt); // writing none does nothing
    EXPECT_GE(*host->position(), 12.5 - 0.01);
}

// Each value is checked in the host and in the settings, and on the stream as a fraction of 100: a
// volume of 150 is stored as 100 and gives 1.0, a balance of -300 is stored as -100 and gives
// -1.0.
TEST_F(HostTest, VolumeAndBalanceAreClampedIntoTheEngineTheStreamAndTheSettings)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    fill({q(toneFile(20, 800))});
    playAndWait(0);
    const KA_HSTREAM h = AudioEngineTestPeer::stream(*engine);
    ASSERT_NE(h, 0u);

    struct Case {
        int written;
        int stored;
    };
    for (const Case c : {Case{150, 100}, Case{-5, 0}, Case{40, 40}}) {
        SCOPED_TRACE(c.written);
        host->setVolume(c.written);
        EXPECT_EQ(host->volume(), c.stored);
        EXPECT_EQ(engine->volume(), c.stored);
        EXPECT_EQ(config.sound.volume, c.stored);
        // The starting value lies outside the 0 to 1 expected for volume, as -5 does for the
        // balance below, so an attribute that was never filled in can't pass.
        float attribute = -1;
        ASSERT_TRUE(KA_ChannelGetAttribute(h, KA_ATTRIB_VOL, &attribute));
        EXPECT_FLOAT_EQ(attribute, c.stored / 100.0f);
    }
    for (const Case c : {Case{-300, -100}, Case{250, 100}, Case{-20, -20}}) {
        SCOPED_TRACE(c.written);
        host->setBalance(c.written);
        EXPECT_EQ(host->balance(), c.stored);
        EXPECT_EQ(config.sound.balance, c.stored);
        float attribute = -5;
        ASSERT_TRUE(KA_ChannelGetAttribute(h, KA_ATTRIB_PAN, &attribute));
        EXPECT_FLOAT_EQ(attribute, c.stored / 100.0f);
    }
}

// An equalizer stand-in that records what the engine was doing when the
// automatic preset came, and may hold the play worker there.
class RecordingEqualizer : public EqualizerControl {
public:
    explicit RecordingEqualizer(AudioEngine& engine)
        : engine_(engine)
    {
    }
    std::vector<int> currentValues() const override { return values; }
    void setCurrentValues(const std::vector<int>& v) override { values = v; }
    void applyAutoloadPreset(const QString& path) override
    {
        // The fields are written under the lock before `arrived` is signalled, so a test that
        // returns from waitUntilHeld() finds them complete.
        std::unique_lock lock(mutex);
        autoloaded.push_back(path);
        stateAtAutoload = engine_.playbackState().kind;
        streamAtAutoload = AudioEngineTestPeer::stream(engine_);
        arrived = true;
        cv.notify_all();
        // Waiting gives up the mutex, which lets release() take it. With `hold` false the call
        // passes straight through.
        cv.wait(lock, [&] { return !hold; });
    }
    QMenu* presetsMenu() override { return nullptr; }
    // Waits until the play worker has opened an item and is held here.
    bool waitUntilHeld()
    {
        std::unique_lock lock(mutex);
        // `arrived` is a flag that stays set, so it doesn't matter whether the worker or the test
        // gets here first. The limit of 20 s turns a play that never reaches the preset into a
        // failure instead of a hang.
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            // `hold` isn't set again, so only the first play is caught and later ones run through.
            // Call this before waitForPlayWorker(), which would otherwise wait for a worker that
            // is blocked here.
            hold = false;
        }
        cv.notify_all();
    }

    std::vector<int> values = std::vector<int>(11, 31);
    std::mutex mutex;
    std::condition_variable cv;
    bool hold = false;
    bool arrived = false;
    std::vector<QString> autoloaded;
    // This and the zero handle below start as the opposite of what the test expects, so its checks
    // pass only if the preset call really came.
    State::Kind stateAtAutoload = State::Kind::playing;
    KA_HSTREAM streamAtAutoload = 0;

private:
    AudioEngine& engine_;
};

TEST_F(HostTest, TheAutomaticPresetIsAppliedBeforeTheStreamStartsOnlyWhenSwitchedOn)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    RecordingEqualizer eq(*engine);
    host->setEqualizer(&eq);
    const QString file = q(toneFile(20, 900));
    fill({file});

    playAndWait(0);
    EXPECT_TRUE(eq.autoloaded.empty());

    config.sound.equalizerAutoEnable = true;
    playAndWait(0);
    ASSERT_EQ(eq.autoloaded.size(), 1u);
    EXPECT_EQ(eq.autoloaded[0], file);
    EXPECT_NE(eq.streamAtAutoload, 0u);
    EXPECT_EQ(eq.stateAtAutoload, State::Kind::stopped); // opened, not started yet
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);

    host->setEqualizerValues(std::vector<int>(11, 20));
    EXPECT_EQ(host->equalizerValues(), std::vector<int>(11, 20));
    // The host keeps a pointer to this local object, so it has to let go before `eq` is destroyed.
    host->setEqualizer(nullptr);
}

// Holding the worker inside the preset call fixes an order that would otherwise depend on timing:
// item 0 open but not started, item 1 requested, and only then the stop or the replace.
TEST_F(HostTest, AStopOrAReplaceSentWhileAPlayRequestIsPendingIsNeverLost)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    // The automatic preset is switched on only to have a place where the worker can be held.
    config.sound.equalizerAutoEnable = true;
    const QStringList first{q(toneFile(20, 1000)), q(toneFile(20, 1100))};
    const QStringList fresh{q(toneFile(20, 1150)), q(toneFile(20, 1160))};
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "stop");
        queue->clear();
        fill(first);
        RecordingEqualizer eq(*engine);
        eq.hold = true;
        host->setEqualizer(&eq);

        host->play(0);
        // The worker has opened item 0 and waits inside the automatic preset.
        ASSERT_TRUE(eq.waitUntilHeld());
        host->play(1); // queued behind it
        if (replace)
            playlistApi->replace(fresh);
        else
            host->stop();
        eq.release();
        host->waitForPlayWorker();

        // Two things must come to nothing: the stream already open for item 0, and the request for
        // item 1 waiting behind it.
        EXPECT_FALSE(engine->hasStream());
        EXPECT_EQ(host->playbackState().kind, State::Kind::stopped);
        EXPECT_TRUE(delegate->started().empty());
        EXPECT_EQ(queue->item(0)->path, replace ? fresh[0] : first[0]);
        host->setEqualizer(nullptr);
    }
    // A play asked for afterwards starts as usual.
    playAndWait(1);
    // The last round left the new files in the queue, so index 1 is fresh[1]. The automatic preset
    // is still on with no equalizer set, and the play has to work all the same.
    EXPECT_EQ(QString::fromStdString(streamFile()), fresh[1]);
}

TEST_F(HostTest, NextWhileAPlayRequestIsPendingPlaysTheNewItemUnlessStoppedSince)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    config.sound.equalizerAutoEnable = true;
    const QStringList files{q(toneFile(20, 1170)), q(toneFile(20, 1180)), q(toneFile(20, 1190))};
    struct Case {
        bool stopFirst;
        bool playing; // after the next press
    };
    // A request still pending counts as playing, unless a stop came after
    // it: then it starts nothing, and next only moves the active item.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.stopFirst ? "stopped, then next" : "next");
        // The first round leaves item 1 playing; it has to be stopped, or the second round's
        // next() would find a running stream.
        host->stop();
        queue->clear();
        fill(files);
        RecordingEqualizer eq(*engine);
        eq.hold = true;
        host->setEqualizer(&eq);

        host->play(0);
        // The worker has opened item 0 and waits inside the automatic preset.
        ASSERT_TRUE(eq.waitUntilHeld());
        if (c.stopFirst)
            host->stop();
        host->next();
        eq.release();
        host->waitForPlayWorker();

        EXPECT_EQ(queue->activeIndex(), 1);
        EXPECT_EQ(host->playbackState().kind, c.playing ? State::Kind::playing : State::Kind::stopped);
        // Without a stream streamFile() gives an empty string, so one comparison covers both
        // cases.
        EXPECT_EQ(streamFile(), c.playing ? files[1].toStdString() : std::string());
        host->setEqualizer(nullptr);
    }
}

TEST_F(HostTest, PlayFilesReplacesTheQueueAndPlaysTheFirstItem)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    fill({q(toneFile(20, 1200))});
    playAndWait(0);
    const QStringList files{q(toneFile(20, 1300)), q(toneFile(20, 1400)), q(toneFile(20, 1500))};
    host->playFiles(files);
    host->waitForPlayWorker();
    EXPECT_EQ(queue->count(), 3);
    EXPECT_EQ(queue->activeIndex(), 0);
    EXPECT_EQ(streamFile(), files[0].toStdString());

    // The playlist services' replace stops and starts nothing.
    playlistApi->replace({files[2], files[1]});
    // The two files were passed in swapped order, so the path of item 0 below shows that the queue
    // was really replaced.
    EXPECT_FALSE(engine->hasStream());
    EXPECT_EQ(queue->count(), 2);
    EXPECT_EQ(queue->activeIndex(), 0);
    EXPECT_EQ(queue->item(0)->path, files[2]);
    playlistApi->add({files[0]});
    EXPECT_EQ(queue->count(), 3);
    EXPECT_EQ(queue->activeIndex(), 0);
    EXPECT_FALSE(engine->hasStream());
    EXPECT_EQ(&playlistApi->playlistFormats(), &queue->playlistFormats());
}

TEST_F(HostTest, NextWhileAStreamIsStalledPlaysTheNewItemAndBufferingIsReported)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    KA_SetConfig(KA_CONFIG_NET_BUFFER, 1000);
    const ConfigScope patient(KA_CONFIG_NET_TIMEOUT, 60000); // the stall never outlasts it
    const auto audio = fileBytes(AudioFixtures::lavfi(
        "host-net.mp3", "sine=frequency=440:duration=12:sample_rate=44100", "-ac 2 -c:a libmp3lame -b:a 128k"));
    StreamServer server([&](const std::string&) {
        StreamServer::Reply r;
        // The reply names no Content-Length, as a live stream wouldn't, so it gives the player no
        // total length to work with.
        r.head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
        r.body = audio;
        // 128 kbit/s is 16000 bytes a second, so the server stops after 48000 bytes, a quarter of
        // the 12 s of sound.
        r.holds = {16000 * 3}; // three seconds, then nothing until released
        return r;
    });
    const QString url = QString::fromStdString(server.url("/live"));
    const QString local = q(toneFile(20, 1600));
    fill({url, local});

    playAndWait(0);
    ASSERT_TRUE(waitUntil([&] { return host->playbackState().kind == State::Kind::stalled; }));
    const State stalled = host->playbackState();
    EXPECT_GE(stalled.percent, 0);
    EXPECT_LE(stalled.percent, 100);
    EXPECT_FALSE(host->isSeekable());
    EXPECT_FALSE(host->duration().has_value());

    host->next();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 1);
    EXPECT_EQ(streamFile(), local.toStdString());
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    // The server is released only after the checks, so the change to the local file can't be owed
    // to the stalled stream recovering.
    server.release();
    KA_SetConfig(KA_CONFIG_NET_BUFFER, 5000);
}

TEST_F(HostTest, SettingsReadingsAndPluginRecords)
{
    config.common.alwaysOnTop = false;
    host->setAlwaysOnTop(true);
    host->setDoubleSized(true);
    host->setTimeLeftMode(true);
    host->setEqualizerAutoEnable(true);
    EXPECT_TRUE(config.common.alwaysOnTop);
    EXPECT_TRUE(config.common.doubleSized);
    EXPECT_TRUE(config.common.timeLeftMode);
    EXPECT_TRUE(config.sound.equalizerAutoEnable);
    EXPECT_TRUE(host->alwaysOnTop() && host->doubleSized() && host->timeLeftMode());

    EXPECT_EQ(host->playlistFormatExtensions().first(), "m3u");
    QStringList expected;
    for (const auto& f : queue->playlistFormats())
        expected << f->fileExtensions();
    EXPECT_EQ(host->playlistFormatExtensions(), expected);
    EXPECT_EQ(host->supportedExtensions(), engine->supportedExtensions());

    PluginConfig::Common a{"A", {}, {{"k", "1"}}};
    PluginConfig::Common b{"B", {}, {}};
    // The identifier "A" is there twice on purpose: writing it replaces the first match and leaves
    // the third record at "1". An unknown identifier is appended instead.
    config.values = {a, b, a};
    host->setPluginConfig(PluginConfig::Common{"A", {}, {{"k", "3"}}});
    ASSERT_EQ(config.values.size(), 3u);
    EXPECT_EQ(config.values[0].values[0].value, "3");
    EXPECT_EQ(config.values[2].values[0].value, "1");
    host->setPluginConfig(PluginConfig::Common{"C", {}, {}});
    ASSERT_EQ(config.values.size(), 4u);
    EXPECT_EQ(config.values[3].uuid, "C");
    EXPECT_EQ(host->pluginConfig("A")->values[0].value, "3");
    // Identifiers are matched with their case, so "a" doesn't find "A".
    EXPECT_FALSE(host->pluginConfig("a").has_value());

    // Album art: none without an active item; the cover of the active one.
    EXPECT_FALSE(host->albumArt().has_value());
    const auto cover = AudioFixtures::path("cover-png.mp3");
    fill({q(cover)});
    queue->setActiveIndex(0);
    const std::optional<QImage> art = host->albumArt();
    ASSERT_TRUE(art.has_value());
    EXPECT_EQ(art->size(), QSize(64, 48));
}

TEST_F(HostTest, AlbumArtIsReadAgainOnlyWhenTheFileOrItsFolderChanged)
{
    const auto dir = makeTempDir("art");
    const auto track = dir / "track.mp3";
    std::filesystem::copy_file(toneFile(1, 500), track);
    // The file and its folder last changed an hour ago.
    const auto settle = [&](const std::filesystem::path& p) {
        std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    };
    settle(track);
    // The folder comes after the copy, since adding the track gave the folder a new time.
    settle(dir);
    fill({q(track)});
    queue->setActiveIndex(0);
    // This first answer matters later: a remembered "no picture" must give way once a cover
    // appears.
    EXPECT_FALSE(host->albumArt().has_value());

    // A cover put in the folder changes the folder: it is found.
    QImage small(8, 6, QImage::Format_RGB32);
    small.fill(Qt::green);
    // Saving adds an entry to the folder and so renews its time, while the track itself stays an
    // hour old.
    ASSERT_TRUE(small.save(q(dir / "Folder.PNG"), "PNG"));
    const std::optional<QImage> found = host->albumArt();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), QSize(8, 6));
    // Once that change is old, the picture is kept.
    settle(dir);
    const std::optional<QImage> beside = host->albumArt();
    ASSERT_TRUE(beside.has_value());
    EXPECT_EQ(beside->size(), QSize(8, 6));
    // Asked again with nothing changed, the same picture comes back, not
    // one read and decoded again.
    const std::optional<QImage> again = host->albumArt();
    ASSERT_TRUE(again.has_value());
    // Copies of a QImage that share their data have the same cacheKey(), while a newly decoded
    // image gets another, so equal keys rule out a second decoding.
    EXPECT_EQ(again->cacheKey(), beside->cacheKey());

    // The file replaced by one with a picture of its own: that one wins.
    const auto tagged = dir / "tagged.tmp";
    std::filesystem::copy_file(AudioFixtures::path("cover-png.mp3"), tagged);
    // Renaming over the track swaps the file in one step under the same path. The queue entry
    // doesn't change, so only the times of file and folder can reveal it.
    std::filesystem::rename(tagged, track);
    const std::optional<QImage> embedded = host->albumArt();
    ASSERT_TRUE(embedded.has_value());
    // The 8x6 cover is still in the folder, so the size tells which picture was chosen.
    EXPECT_EQ(embedded->size(), QSize(64, 48));
}

} // namespace
} // namespace kavio::test
