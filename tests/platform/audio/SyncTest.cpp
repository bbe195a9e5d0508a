// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace kavio;
using namespace kavio::test;

namespace {
std::filesystem::path shortWav()
{
    return AudioFixtures::lavfi("short.wav", "sine=frequency=440:duration=0.5:sample_rate=44100", "-c:a pcm_s16le");
}
} // namespace

TEST(AudioSyncs, RunOnOneCallbackThreadInOrder)
{
    AudioSession session;
    std::set<std::thread::id> threads;
    std::mutex m;
    SyncRecorder rec;
    rec.onEvent = [&](const SyncRecorder::Event&) {
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
    };
    std::vector<KA_HSTREAM> streams;
    for (int i = 0; i < 3; ++i) {
        const KA_HSTREAM s = KA_StreamCreateFile(false, shortWav().c_str(), 0, 0, KA_SAMPLE_FLOAT);
        ASSERT_NE(s, 0u);
        for (double t : {0.1, 0.2, 0.3})
            rec.watch(s, KA_SYNC_POS, KA_ChannelSeconds2Bytes(s, t));
        rec.watch(s, KA_SYNC_END);
        streams.push_back(s);
    }
    for (auto s : streams)
        KA_ChannelPlay(s, false);
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 3));
    std::lock_guard lock(m);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // Per channel: its position syncs in position order, then its END.
    for (auto s : streams) {
        std::vector<uint32_t> types;
        std::vector<KA_HSYNC> syncs;
        for (const auto& e : rec.events())
            if (e.channel == s) {
                types.push_back(e.type);
                syncs.push_back(e.sync);
            }
        ASSERT_EQ(types, (std::vector<uint32_t>{KA_SYNC_POS, KA_SYNC_POS, KA_SYNC_POS, KA_SYNC_END}));
        EXPECT_TRUE(std::is_sorted(syncs.begin(), syncs.begin() + 3));
        KA_StreamFree(s);
    }
}

TEST(AudioSyncs, EndHandlerMayFreeItsOwnStreamAndOpenTheNext)
{
    AudioSession session;
    std::atomic<KA_HSTREAM> current{0};
    std::atomic<int> ended{0};
    SyncRecorder rec;
    std::function<void(KA_HSTREAM)> open;
    rec.onEvent = [&](const SyncRecorder::Event& e) {
        if (e.type != KA_SYNC_END)
            return;
        // Free only if it is still the current stream (compare and swap).
        KA_HSTREAM expected = e.channel;
        if (current.compare_exchange_strong(expected, 0)) {
            EXPECT_TRUE(KA_StreamFree(e.channel));
            if (++ended < 3)
                open(0);
        }
    };
    open = [&](KA_HSTREAM) {
        const KA_HSTREAM s = KA_StreamCreateFile(false, shortWav().c_str(), 0, 0, KA_SAMPLE_FLOAT);
        ASSERT_NE(s, 0u);
        rec.watch(s, KA_SYNC_END);
        current = s;
        KA_ChannelPlay(s, false);
    };
    open(0);
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 3));
    EXPECT_EQ(ended.load(), 3);
    EXPECT_EQ(current.load(), 0u);
}

TEST(AudioSyncs, NoCallbackOfAFreedStreamStartsAfterTheFreeReturns)
{
    AudioSession session;
    std::atomic<bool> freed{false};
    std::atomic<int> late{0};
    SyncRecorder rec;
    const KA_HSTREAM s = KA_StreamCreateFile(false, shortWav().c_str(), 0, 0, KA_SAMPLE_FLOAT);
    rec.onEvent = [&](const SyncRecorder::Event& e) {
        if (e.channel == s && freed)
            ++late;
    };
    for (int i = 1; i < 200; ++i)
        rec.watch(s, KA_SYNC_POS, static_cast<uint64_t>(i) * 400);
    KA_ChannelPlay(s, false);
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_POS, 1));
    ASSERT_TRUE(KA_StreamFree(s));
    freed = true;
    // A later stream's END comes after everything queued before it.
    const KA_HSTREAM fence = KA_StreamCreateFile(false, shortWav().c_str(), 0, 0, KA_SAMPLE_FLOAT);
    rec.watch(fence, KA_SYNC_END);
    KA_ChannelPlay(fence, false);
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    EXPECT_EQ(late.load(), 0);
    KA_StreamFree(fence);
}

TEST(AudioSyncs, OneTimeAndRemovedSyncs)
{
    AudioSession session;
    const KA_HSTREAM s = KA_StreamCreateFile(false, shortWav().c_str(), 0, 0, KA_SAMPLE_FLOAT);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_POS | KA_SYNC_ONETIME, 4000);
    const KA_HSYNC removed = rec.watch(s, KA_SYNC_POS, 8000);
    ASSERT_TRUE(KA_ChannelRemoveSync(s, removed));
    EXPECT_FALSE(KA_ChannelRemoveSync(s, removed));
    rec.watch(s, KA_SYNC_END);
    EXPECT_EQ(KA_ChannelSetSync(
                  s, 77, 0, [](KA_HSYNC, uint32_t, uint32_t, void*) {}, nullptr),
              0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ILLTYPE);
    for (int round = 1; round <= 2; ++round) {
        KA_ChannelPlay(s, true);
        ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, static_cast<size_t>(round)));
    }
    EXPECT_EQ(rec.count(KA_SYNC_POS), 1u);
    KA_StreamFree(s);
}
