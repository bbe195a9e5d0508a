// SPDX-License-Identifier: GPL-3.0-or-later
// Streams linked with KA_ChannelSetNext play without a gap: files cut from
// one signal come out as the signal, sample for sample, through the
// capture output; a device that takes data at once waits at the end for a
// next that is still being opened; a next of another format reopens the
// output in between without a repeated or lost frame; the one that handed
// over ends when its last frame was heard.
#include "AudioTestKit.h"
#include "PacedNullPcm.h"
#include "fixtures/audio/AudioFixtures.h"
#include "fixtures/audio/WavReader.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

using namespace kavio;
using namespace kavio::test;

namespace {

constexpr uint32_t kFlags = KA_SAMPLE_FLOAT | KA_STREAM_OWN_FORMAT;

KA_HSTREAM open(const AudioFixtures::SignalShape& shape, uint32_t flags = kFlags)
{
    const auto file = AudioFixtures::signal(shape);
    const KA_HSTREAM s = KA_StreamCreateFile(false, file.c_str(), 0, 0, flags);
    EXPECT_NE(s, 0u) << file << " " << KA_ErrorGetCode();
    return s;
}

// The whole signal `shape` is a part of, as its reference WAV.
WavFile whole(const AudioFixtures::SignalShape& shape) { return WavFile::read(AudioFixtures::wholeSignal(shape)); }

// `got`'s frames [at, at + count) are `want`'s [from, from + count).
void expectFrames(const WavFile& got, int64_t at, const WavFile& want, int64_t from, int64_t count)
{
    EXPECT_EQ(framesDiffer(got, at, want, from, count), "");
}

// Plays `first` (linked on to the others) to the end of the last and frees them.
void playChain(const std::vector<KA_HSTREAM>& chain, SyncRecorder& rec)
{
    for (size_t i = 0; i < chain.size(); ++i) {
        rec.watch(chain[i], KA_SYNC_END);
        if (i + 1 < chain.size()) {
            ASSERT_TRUE(KA_ChannelSetNext(chain[i], chain[i + 1])) << KA_ErrorGetCode();
        }
    }
    ASSERT_TRUE(KA_ChannelPlay(chain.front(), false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, chain.size()));
    for (KA_HSTREAM s : chain)
        KA_StreamFree(s);
}

// Opens the part [0, cut) of a one-second signal, says a next is being made
// and plays it until its last frame was rendered: the output waits there.
KA_HSTREAM playToTheLastFrame(int64_t cut, SyncRecorder& rec, uint32_t flags = kFlags)
{
    const KA_HSTREAM first = open(AudioFixtures::signalPart("flac", 44100, 0, cut, 1.0), flags);
    EXPECT_TRUE(KA_ChannelAwaitNext(first));
    rec.watch(first, KA_SYNC_END);
    const uint64_t frameBytes = KA_ChannelGetLength(first, KA_POS_BYTE) / static_cast<uint64_t>(cut);
    rec.watch(first, KA_SYNC_POS, static_cast<uint64_t>(cut - 1) * frameBytes);
    EXPECT_TRUE(KA_ChannelPlay(first, false));
    EXPECT_TRUE(rec.waitForCount(KA_SYNC_POS, 1));
    return first;
}

} // namespace

TEST(Gapless, TwoFilesCutFromOneSignalPlayAsTheSignal)
{
    // Cut where the pair was cut: mid-period of both sweeps.
    constexpr int64_t cut = 176399;
    const auto dir = makeTempDir("gapless-two");
    SyncRecorder rec;
    std::vector<KA_HSTREAM> chain;
    {
        CaptureSession capture(dir / "out.wav");
        ASSERT_TRUE(capture.ok);
        chain = {open(AudioFixtures::signalPart("flac", 44100, 0, cut, 8.0)),
                 open(AudioFixtures::signalPart("flac", 44100, cut, -1, 8.0))};
        playChain(chain, rec);
    }
    const WavFile got = WavFile::read(dir / "out.wav");
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.2.wav")) << "one format: the output never reopened";
    const WavFile signal = whole(AudioFixtures::signalPart("flac", 44100, 0, -1, 8.0));
    ASSERT_EQ(signal.frames(), 352800);
    expectFrames(got, 0, signal, 0, signal.frames());
    for (size_t i = static_cast<size_t>(signal.frames()) * 2; i < got.ints.size(); ++i)
        ASSERT_EQ(got.ints[i], 0) << "only the last block's fill follows";
    // The first ended handing over (data 1), the second at its own end.
    const auto events = rec.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].channel, chain[0]);
    EXPECT_EQ(events[0].data, 1u);
    EXPECT_EQ(events[1].channel, chain[1]);
    EXPECT_EQ(events[1].data, 0u);
}

TEST(Gapless, ANextOfAnotherRateReopensTheOutputWithoutARepeatedOrLostFrame)
{
    // Three parts of one signal: two at 44.1 kHz cut at 1.0 s, the last at
    // 48 kHz from 1.5 s on.
    const auto dir = makeTempDir("gapless-three");
    SyncRecorder rec;
    {
        CaptureSession capture(dir / "out.wav");
        ASSERT_TRUE(capture.ok);
        playChain({open(AudioFixtures::signalPart("flac", 44100, 0, 44100)),
                   open(AudioFixtures::signalPart("flac", 44100, 44100, 66150)),
                   open(AudioFixtures::signalPart("flac", 48000, 72000, -1))},
                  rec);
    }
    const WavFile first = WavFile::read(dir / "out.wav");
    const WavFile second = WavFile::read(dir / "out.2.wav");
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.rate, 44100u);
    EXPECT_EQ(second.rate, 48000u);
    // Before the reopen: the two parts exactly, not one frame of fill.
    EXPECT_EQ(first.frames(), 66150);
    const WavFile at44 = whole(AudioFixtures::signalPart("flac", 44100, 0, -1));
    expectFrames(first, 0, at44, 0, 66150);
    // After it: the third from its first frame on.
    const WavFile at48 = whole(AudioFixtures::signalPart("flac", 48000, 0, -1));
    expectFrames(second, 0, at48, 72000, 96000 - 72000);
    EXPECT_EQ(rec.count(KA_SYNC_END), 3u);
}

TEST(Gapless, TheJoinIsWorkedInFloatsWhenTheLevelIsChanged)
{
    const auto dir = makeTempDir("gapless-level");
    constexpr int64_t cut = 30001;
    SyncRecorder rec;
    {
        CaptureSession capture(dir / "out.wav");
        ASSERT_TRUE(capture.ok);
        const std::vector<KA_HSTREAM> chain{open(AudioFixtures::signalPart("flac", 44100, 0, cut, 1.0)),
                                            open(AudioFixtures::signalPart("flac", 44100, cut, -1, 1.0))};
        for (KA_HSTREAM s : chain)
            ASSERT_TRUE(KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, 0.5f));
        playChain(chain, rec);
    }
    const WavFile got = WavFile::read(dir / "out.wav");
    ASSERT_TRUE(got.ok) << got.error;
    const WavFile signal = whole(AudioFixtures::signalPart("flac", 44100, 0, -1, 1.0));
    ASSERT_GE(got.frames(), signal.frames());
    for (size_t i = 0; i < signal.ints.size(); ++i)
        ASSERT_LE(std::abs(got.ints[i] - signal.ints[i] * 0.5), 0.5) << "frame " << i / 2;
}

TEST(Gapless, AClockOfItsOwnWaitsAtTheEndForANextBeingMade)
{
    const auto dir = makeTempDir("gapless-await");
    constexpr int64_t cut = 20000;
    SyncRecorder rec;
    {
        CaptureSession capture(dir / "out.wav");
        ASSERT_TRUE(capture.ok);
        const KA_HSTREAM first = playToTheLastFrame(cut, rec);
        EXPECT_EQ(rec.count(KA_SYNC_END), 0u) << "no end while the next is being made";
        const KA_HSTREAM second = open(AudioFixtures::signalPart("flac", 44100, cut, -1, 1.0));
        rec.watch(second, KA_SYNC_END);
        ASSERT_TRUE(KA_ChannelSetNext(first, second));
        ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 2));
        KA_StreamFree(first);
        KA_StreamFree(second);

        // Told that none comes, it ends.
        const KA_HSTREAM alone = open(AudioFixtures::signalPart("flac", 44100, 0, cut, 1.0));
        ASSERT_TRUE(KA_ChannelAwaitNext(alone));
        ASSERT_TRUE(KA_ChannelSetNext(alone, 0));
        playToTheEnd(alone);
    }
    const WavFile got = WavFile::read(dir / "out.wav");
    ASSERT_TRUE(got.ok) << got.error;
    const WavFile signal = whole(AudioFixtures::signalPart("flac", 44100, 0, -1, 1.0));
    expectFrames(got, 0, signal, 0, signal.frames());
}

TEST(Gapless, ADeviceThatTakesDataAtOnceWaitsAtTheEndForANextWhoseOpenIsSlow)
{
    // ALSA's file plug-in in front of its null device: every write is taken
    // at once, there is no clock of the library's own, and what the device
    // was given lands in a raw file, sample for sample.
    const auto dir = makeTempDir("gapless-fast-device");
    const auto raw = dir / "out.raw";
    std::ofstream rc(testHome() / ".asoundrc");
    rc << "pcm.kaviofile { type file slave.pcm null format raw file \"" << raw.string() << "\" }\n";
    rc.close();
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "kaviofile");
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    ASSERT_EQ(driverInUse(), "alsa");
    constexpr int64_t cut = 20000;
    const auto secondPart = AudioFixtures::signalPart("flac", 44100, cut, -1, 1.0);
    const auto secondFile = AudioFixtures::signal(secondPart);
    SyncRecorder rec;
    // When the first one's last frame was rendered the device has taken it
    // all (what a busy machine does to a player that opens the next file
    // while the first plays). The next one's open is slow.
    const KA_HSTREAM first = playToTheLastFrame(cut, rec, KA_STREAM_OWN_FORMAT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const KA_HSTREAM second = KA_StreamCreateFile(false, secondFile.c_str(), 0, 0, KA_STREAM_OWN_FORMAT);
    ASSERT_NE(second, 0u) << KA_ErrorGetCode();
    rec.watch(second, KA_SYNC_END);
    const bool linked = KA_ChannelSetNext(first, second);
    EXPECT_TRUE(linked) << "the first waits for its next: error " << KA_ErrorGetCode();
    EXPECT_TRUE(rec.waitForCount(KA_SYNC_END, linked ? 2 : 1));
    KA_StreamFree(first);
    KA_StreamFree(second);
    KA_Free(); // the plug-in closes its file
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    ASSERT_TRUE(linked);

    const WavFile signal = whole(AudioFixtures::signalPart("flac", 44100, 0, -1, 1.0));
    ASSERT_TRUE(signal.ok) << signal.error;
    ASSERT_EQ(signal.bits, 16);
    WavFile got;
    got.ok = true;
    got.channels = 2;
    got.rate = 44100;
    got.bits = got.validBits = 16;
    {
        std::ifstream bytes(raw, std::ios::binary);
        int16_t s = 0;
        while (bytes.read(reinterpret_cast<char*>(&s), sizeof s))
            got.ints.push_back(s);
    }
    ASSERT_GE(got.frames(), signal.frames());
    expectFrames(got, 0, signal, 0, signal.frames());
}

TEST(Gapless, AMoveWhileTheOutputWaitsForTheNextPlaysOnAtOnce)
{
    // The output waits at the end for a next that never comes; a seek back
    // to the start is heard without waiting out the open's time limit.
    const auto dir = makeTempDir("gapless-await-seek");
    constexpr int64_t cut = 8000;
    SyncRecorder rec;
    {
        CaptureSession capture(dir / "out.wav");
        ASSERT_TRUE(capture.ok);
        const KA_HSTREAM first = playToTheLastFrame(cut, rec);
        ASSERT_TRUE(KA_ChannelSetPosition(first, 0, KA_POS_BYTE));
        EXPECT_TRUE(rec.waitForCount(KA_SYNC_POS, 2, std::chrono::seconds(15))) << "played again from the start";
        EXPECT_EQ(rec.count(KA_SYNC_END), 0u);
        // Told that none comes, it ends.
        ASSERT_TRUE(KA_ChannelSetNext(first, 0));
        EXPECT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
        KA_StreamFree(first);
    }
}

TEST(Gapless, WhatCantFollowIsRefused)
{
    AudioSession session;
    const auto shape = AudioFixtures::signalPart("flac", 44100, 0, 4410, 0.2);
    const KA_HSTREAM a = open(shape);
    const KA_HSTREAM b = open(shape);
    const KA_HSTREAM c = open(shape);
    EXPECT_FALSE(KA_ChannelSetNext(a, a));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FORMAT);
    EXPECT_FALSE(KA_ChannelSetNext(a, 12345678));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    const auto file = AudioFixtures::signal(shape);
    const KA_HSTREAM decode = KA_StreamCreateFile(false, file.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    EXPECT_FALSE(KA_ChannelSetNext(a, decode));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FORMAT);
    ASSERT_TRUE(KA_ChannelSetNext(a, b));
    EXPECT_FALSE(KA_ChannelSetNext(c, b)) << "one stream follows one other";
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ALREADY);
    EXPECT_FALSE(KA_ChannelPlay(b, false)) << "it starts by itself";
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ALREADY);
    // Taken away, it is a stream of its own again; one that played can't follow.
    ASSERT_TRUE(KA_ChannelSetNext(a, 0));
    playToTheEnd(b);
    SyncRecorder rec;
    rec.watch(a, KA_SYNC_END);
    ASSERT_TRUE(KA_ChannelPlay(a, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    EXPECT_EQ(rec.events().front().data, 0u);
    EXPECT_FALSE(KA_ChannelSetNext(a, c)) << "an ended stream has no next";
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ENDED);
    EXPECT_FALSE(KA_ChannelSetNext(c, a)) << "a stream that played can't follow";
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ALREADY);
    for (KA_HSTREAM s : {a, c, decode})
        KA_StreamFree(s);
}

TEST(Gapless, TheOneThatHandedOverEndsWhenTheDeviceHasPlayedItsLastFrame)
{
    // A device at a real card's pace, with a buffer of over 100 ms: the end
    // of the first comes when the card has played it, not when it was
    // handed over.
    std::ofstream rc(testHome() / ".asoundrc");
    rc << "pcm_type.kavionull { lib \"" << KAVIO_TEST_PACED_PCM << "\" }\npcm.kaviopaced { type kavionull }\n";
    rc.close();
    void* library = ::dlopen(KAVIO_TEST_PACED_PCM, RTLD_NOW);
    ASSERT_NE(library, nullptr);
    const auto played = reinterpret_cast<kavio_paced_played_frames_fn>(::dlsym(library, "kavio_paced_played_frames"));
    ASSERT_NE(played, nullptr);
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "kaviopaced");
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
    ASSERT_EQ(driverInUse(), "alsa");
    constexpr int64_t cut = 8820; // 0.2 s
    const KA_HSTREAM first = open(AudioFixtures::signalPart("wav", 44100, 0, cut, 1.2));
    const KA_HSTREAM second = open(AudioFixtures::signalPart("wav", 44100, cut, -1, 1.2));
    std::atomic<uint64_t> playedAtEnd{0};
    std::atomic<uint64_t> secondAt{~0ull};
    SyncRecorder rec;
    rec.onEvent = [&](const SyncRecorder::Event& e) {
        if (e.channel == first) {
            playedAtEnd = played();
            secondAt = KA_ChannelGetPosition(second, KA_POS_BYTE) / 8;
        }
    };
    rec.watch(first, KA_SYNC_END);
    rec.watch(second, KA_SYNC_END);
    ASSERT_TRUE(KA_ChannelSetNext(first, second));
    ASSERT_TRUE(KA_ChannelPlay(first, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 2, std::chrono::seconds(60)));
    EXPECT_GE(playedAtEnd.load(), static_cast<uint64_t>(cut)) << "the card had played the first one's last frame";
    EXPECT_EQ(rec.events().front().channel, first);
    EXPECT_EQ(rec.events().front().data, 1u);
    EXPECT_LT(secondAt.load(), 44100u) << "the second's heard position counts from its own start";
    KA_StreamFree(first);
    KA_StreamFree(second);
    KA_Free();
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    ::dlclose(library);
}
