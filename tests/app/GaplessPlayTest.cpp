// SPDX-License-Identifier: GPL-3.0-or-later
// One entry follows another without a user action and without a gap: the
// host and the real engine on the capture output, files cut from one
// signal by the fixture kit, what was played compared with the signal
// sample for sample.
#include "CaptureHostTest.h"

#include "PacedNullPcm.h"

#include <QFile>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>

namespace kavio::test {
namespace {

constexpr int64_t kRise = 22050; // the first stream's preamp rise, 0.5 s at 44.1 kHz

QString file(const AudioFixtures::SignalShape& shape)
{
    return QString::fromStdString(AudioFixtures::signal(shape).string());
}

class GaplessTest : public CaptureHostTest { };

// The first stream rises from silence: nothing before it, then less than
// the signal, and exactly the signal once the rise is over.
void expectRiseThenSignal(const WavFile& got, const WavFile& signal, int64_t frames)
{
    ASSERT_GE(got.frames(), frames);
    EXPECT_EQ(got.ints[0], 0);
    double rising = 0;
    double full = 0;
    for (size_t i = 0; i < static_cast<size_t>(kRise) * 2; ++i) {
        rising += std::abs(got.ints[i]);
        full += std::abs(signal.ints[i]);
    }
    EXPECT_NEAR(rising / full, 0.5, 0.05) << "a straight rise over the first half second";
    expectFrames(got, kRise, signal, kRise, frames - kRise);
}

TEST_F(GaplessTest, TwoFilesCutFromOneSignalPlayAsTheSignal)
{
    constexpr int64_t cut = 176399;
    fill({file(AudioFixtures::signalPart("flac", 44100, 0, cut, 8.0)),
          file(AudioFixtures::signalPart("flac", 44100, cut, -1, 8.0))});
    playThrough(2);
    const WavFile got = capture();
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.rate, 44100u);
    EXPECT_EQ(got.validBits, 16);
    EXPECT_FALSE(hasCapture(2)) << "one format: played through without a reopen";
    const WavFile signal = wholeSignal(AudioFixtures::signalPart("flac", 44100, 0, -1, 8.0));
    ASSERT_EQ(signal.frames(), 352800);
    expectRiseThenSignal(got, signal, signal.frames());
    EXPECT_EQ(queue->activeIndex(), 1);
}

TEST_F(GaplessTest, ALastFileOfAnotherRateFollowsAfterAReopenWithoutARepeatedOrLostTail)
{
    fill({file(AudioFixtures::signalPart("flac", 44100, 0, 44100)),
          file(AudioFixtures::signalPart("flac", 44100, 44100, 66150)),
          file(AudioFixtures::signalPart("flac", 48000, 72000, -1))});
    playThrough(3);
    const WavFile first = capture();
    const WavFile second = capture(2);
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.rate, 44100u);
    EXPECT_EQ(second.rate, 48000u);
    EXPECT_EQ(first.frames(), 66150) << "the two parts and not one frame more";
    expectRiseThenSignal(first, wholeSignal(AudioFixtures::signalPart("flac", 44100, 0, -1)), 66150);
    expectFrames(second, 0, wholeSignal(AudioFixtures::signalPart("flac", 48000, 0, -1)), 72000, 96000 - 72000);
    EXPECT_EQ(queue->activeIndex(), 2);
}

TEST_F(GaplessTest, AnEntryThatCantBeOpenedIsPassedOverWithoutAGapForTheOneAfterIt)
{
    const auto broken = dir_ / "broken.flac";
    {
        QFile f(q(broken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    constexpr int64_t cut = 50000;
    fill({file(AudioFixtures::signalPart("flac", 44100, 0, cut)), q(broken),
          file(AudioFixtures::signalPart("flac", 44100, cut, -1))});
    playThrough(2);
    const WavFile got = capture();
    ASSERT_TRUE(got.ok) << got.error;
    expectRiseThenSignal(got, wholeSignal(AudioFixtures::signalPart("flac", 44100, 0, -1)), 88200);
    EXPECT_EQ(queue->activeIndex(), 2);
}

TEST_F(GaplessTest, TheTracksOfACueSheetPlayAsTheirFile)
{
    // Six seconds in three tracks of two.
    const QString audio = file(AudioFixtures::signalPart("flac", 44100, 0, -1, 6.0));
    const auto cue = dir_ / "album.cue";
    {
        QFile f(q(cue));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("FILE \"") + audio.toUtf8() +
                "\" WAVE\n"
                "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n");
    }
    queue->add({q(cue)});
    queue->queue().sync([] {});
    ASSERT_EQ(queue->count(), 3);
    playThrough(3);
    const WavFile got = capture();
    ASSERT_TRUE(got.ok) << got.error;
    expectRiseThenSignal(got, wholeSignal(AudioFixtures::signalPart("flac", 44100, 0, -1, 6.0)), 6 * 44100);
    EXPECT_EQ(queue->activeIndex(), 2);
}

TEST_F(GaplessTest, ShuffleAndRepeatAreFollowedAsTheyAre)
{
    // Three parts in an order of the queue's choosing, the first one again
    // after them (repeat), each join without a gap.
    const std::vector<int64_t> cuts{0, 30000, 61000, 88200};
    QStringList files;
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        files << file(AudioFixtures::signalPart("flac", 44100, cuts[i], cuts[i + 1]));
    fill(files);
    queue->setShuffle(true);
    queue->setRepeating(true);
    // The entries in the order heard: the queue moves to each when it is.
    // Four of them, then the advance is manual: the fifth is the last.
    std::vector<int> heard{0};
    std::mutex mutex;
    delegate->onTrackEnded = [&] {
        host->advanceAfterTrackEnd();
        std::lock_guard lock(mutex);
        heard.push_back(queue->activeIndex().value_or(-1));
        if (heard.size() == 5)
            config.common.playlistManuallyAdvanced = true;
    };
    playThrough(5);
    std::lock_guard lock(mutex);
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(std::set<int>(heard.begin(), heard.begin() + 3).size(), 3u) << "each entry once";
    EXPECT_EQ(heard[3], heard[0]) << "repeat: the order again from its start";
    const WavFile got = capture();
    ASSERT_TRUE(got.ok) << got.error;
    const WavFile signal = wholeSignal(AudioFixtures::signalPart("flac", 44100, 0, -1));
    int64_t at = 0;
    for (size_t n = 0; n < 4; ++n) {
        const auto i = static_cast<size_t>(heard[n]);
        ASSERT_LT(i, files.size());
        const int64_t from = cuts[i];
        const int64_t length = cuts[i + 1] - from;
        const int64_t skip = n == 0 ? std::min(kRise, length) : 0; // the rise of the first
        expectFrames(got, at + skip, signal, from + skip, length - skip);
        at += length;
    }
}

TEST_F(GaplessTest, ManualAdvanceStillStopsAtTheEnd)
{
    config.common.playlistManuallyAdvanced = true;
    fill({file(AudioFixtures::signalPart("flac", 44100, 0, 30000)),
          file(AudioFixtures::signalPart("flac", 44100, 30000, -1))});
    playThrough(1);
    const WavFile got = capture();
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_LT(got.frames(), 30000 + 16384) << "the first file and the last block's fill";
    EXPECT_EQ(queue->activeIndex(), 0);
}

// The host on a device at a real card's pace (the paced null plug-in of the
// fixtures, which counts what it has played).
class PacedHostTest : public HostTest {
protected:
    void SetUp() override
    {
        std::ofstream rc(testHome() / ".asoundrc");
        rc << "pcm_type.kavionull { lib \"" << KAVIO_TEST_PACED_PCM << "\" }\npcm.kaviopaced { type kavionull }\n";
        rc.close();
        library_ = ::dlopen(KAVIO_TEST_PACED_PCM, RTLD_NOW);
        ASSERT_NE(library_, nullptr);
        played = reinterpret_cast<kavio_paced_played_frames_fn>(::dlsym(library_, "kavio_paced_played_frames"));
        hold = reinterpret_cast<kavio_paced_hold_fn>(::dlsym(library_, "kavio_paced_hold"));
        ASSERT_NE(played, nullptr);
        ASSERT_NE(hold, nullptr);
        ::unsetenv("KAVIO_AUDIO_DEVICE");
        outputDevice = QStringLiteral("alsa:kaviopaced");
        HostTest::SetUp();
        ASSERT_EQ(driverInUse(), "alsa");
    }
    void TearDown() override
    {
        if (hold)
            hold(0);
        HostTest::TearDown();
        KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
        ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
        if (library_)
            ::dlclose(library_);
    }
    kavio_paced_played_frames_fn played = nullptr;
    kavio_paced_hold_fn hold = nullptr; // the card's clock stands still (1) or goes on (0)

private:
    void* library_ = nullptr;
};

// What the queue says when the second entry's first frames are rendered.
struct RenderedWatch {
    PlaylistManager* queue = nullptr;
    std::atomic<int> active{-2};
    static void callback(KA_HSYNC, uint32_t, uint32_t, void* user)
    {
        auto* self = static_cast<RenderedWatch*>(user);
        self->active = self->queue->activeIndex().value_or(-1);
    }
};

TEST_F(PacedHostTest, TheQueueMovesToTheNextEntryWhenItIsHeardNotWhenItWasOpened)
{
    // The first entry is longer than what the device holds, and the card
    // stands still until the watch on the second is set: the join is not
    // rendered before it, however slow the machine.
    constexpr int64_t cut = 66150; // 1.5 s
    fill({file(AudioFixtures::signalPart("wav", 44100, 0, cut, 2.0)),
          file(AudioFixtures::signalPart("wav", 44100, cut, -1, 2.0))});
    std::atomic<int> activeWhenHeard{-2};
    std::atomic<uint64_t> playedWhenHeard{0};
    delegate->onTrackEnded = [&] {
        playedWhenHeard = played();
        host->advanceAfterTrackEnd();
        activeWhenHeard = queue->activeIndex().value_or(-1);
    };
    hold(1);
    playAndWait(0);
    // The second entry is queued; its first frames are rendered at the join.
    const KA_HSTREAM second = AudioEngineTestPeer::nextStream(*engine);
    ASSERT_NE(second, 0u);
    RenderedWatch rendered;
    rendered.queue = queue.get();
    ASSERT_NE(KA_ChannelSetSync(second, KA_SYNC_POS, 8, &RenderedWatch::callback, &rendered), 0u);
    hold(0);
    ASSERT_TRUE(delegate->waitForEnded(2, std::chrono::seconds(60)));
    host->waitForPlayWorker();
    EXPECT_EQ(rendered.active.load(), 0) << "rendered, not heard: the queue stays";
    EXPECT_GE(playedWhenHeard.load(), static_cast<uint64_t>(cut)) << "the card had played the first entry";
    EXPECT_EQ(activeWhenHeard.load(), 1);
}

TEST_F(PacedHostTest, AShortLastEntryEndsOnceHeardWithoutWaitingForAnotherToBeMade)
{
    // The second entry is shorter than what the device holds: its end is
    // rendered before the join to it is heard, while the queue waits for
    // that join to say what follows. The end is told once the device played
    // it, not when the wait for a next entry (about half a minute) runs out.
    constexpr int64_t cut = 66150; // 1.5 s of 2
    fill({file(AudioFixtures::signalPart("wav", 44100, 0, cut, 2.0)),
          file(AudioFixtures::signalPart("wav", 44100, cut, -1, 2.0))});
    std::atomic<uint64_t> playedAtTheEnd{0};
    delegate->onTrackEnded = [&] {
        playedAtTheEnd = played();
        host->advanceAfterTrackEnd();
    };
    playAndWait(0);
    ASSERT_TRUE(delegate->waitForEnded(2, std::chrono::seconds(15))) << "the queue's end came late";
    EXPECT_GE(playedAtTheEnd.load(), static_cast<uint64_t>(cut)) << "the card had played the first entry";
}

} // namespace
} // namespace kavio::test
