// SPDX-License-Identifier: GPL-3.0-or-later
// Where a played channel is heard: the lag the output tells counts from the
// moment the device told it, and the frame heard never goes back while the
// channel plays on, only at a restart (a seek).
#include "platform/audio/mix/AudiblePosition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using kavio::audio::AudiblePosition;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRate = 44100.0;
constexpr int64_t kSecond = 44100;

// A second of a stereo channel rendered, all of it still held by the device.
void renderSecond(AudiblePosition& p)
{
    const std::vector<float> frames(2 * kSecond, 0.25f);
    p.advance(frames.data(), kSecond);
}

} // namespace

TEST(AudiblePosition, TheLagCountsFromWhenTheDeviceToldIt)
{
    // The output read the device's delay half a second ago and only now got
    // to the channel (a slow decoder, a busy machine): half of it was played
    // meanwhile.
    AudiblePosition p(2, 4096);
    renderSecond(p);
    p.setLag(kSecond, 0, kRate, Clock::now() - std::chrono::milliseconds(500));
    EXPECT_GE(p.heard(true), kSecond / 2);
    EXPECT_LE(p.heard(true), kSecond);
    // A time not given is now.
    AudiblePosition q(2, 4096);
    renderSecond(q);
    q.setLag(kSecond, 0, kRate);
    EXPECT_LT(q.heard(true), kSecond / 2);
}

TEST(AudiblePosition, TheFrameHeardNeverGoesBackUntilARestart)
{
    // Each case tells the position a lag larger than the time since the last
    // one says: the device's pointer that moves a period at a time, or a
    // rewind that took back more than was thought unheard.
    struct Case {
        const char* name;
        void (*act)(AudiblePosition&);
    };
    const Case cases[] = {
        {"the device says it holds more", [](AudiblePosition& p) { p.setLag(kSecond * 3 / 4, 0, kRate); }},
        {"a rewind takes back more than thought unheard", [](AudiblePosition& p) { p.rewind(kSecond / 4); }},
        {"the channel pauses", [](AudiblePosition& p) { p.setLag(kSecond * 3 / 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudiblePosition p(2, 4096);
        renderSecond(p);
        p.setLag(kSecond, 0, kRate, Clock::now() - std::chrono::milliseconds(500));
        const int64_t before = p.heard(true);
        ASSERT_GE(before, kSecond / 2);
        c.act(p);
        const int64_t after = p.heard(true);
        EXPECT_GE(after, before) << "the position went back";
        EXPECT_GE(p.heard(false), after) << "nor when it is asked while paused";
    }
    // A seek goes back, and from there on the position moves as told.
    AudiblePosition p(2, 4096);
    renderSecond(p);
    p.setLag(kSecond, 0, kRate, Clock::now() - std::chrono::milliseconds(500));
    ASSERT_GE(p.heard(true), kSecond / 2);
    p.restart(1000);
    EXPECT_EQ(p.heard(true), 1000);
    const std::vector<float> frames(2 * 100, 0.25f);
    p.advance(frames.data(), 100);
    p.setLag(100);
    EXPECT_EQ(p.heard(false), 1000);
}
