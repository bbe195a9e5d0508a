// SPDX-License-Identifier: GPL-3.0-or-later
// The ALSA output on a device that takes back frames it holds (the paced
// null plug-in of the fixtures, which keeps what it played as a card would
// have played it): it holds a long buffer, and a seek, a new volume or a
// new preamp rewinds it, so they are heard soon after, not a buffer later,
// with no frame of the stream skipped or played twice. A device that can't
// take frames back (a sound server's plug-in) keeps the configured buffer.
// The stream is a ramp whose left channel tells the frame it came from and
// whose right channel the level it was played at, so what the device
// played tells where every frame came from. Checks count the device's
// frames, never the wall clock, so they hold on a loaded machine: the
// device's clock stands still from the change until the player has written
// over what it took back, so a player thread that a busy machine keeps
// waiting doesn't make the change late, and one that waits for the device
// to need frames never gets to it.
#include "AudioTestKit.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kavio;
using namespace kavio::test;

namespace {

constexpr double kRate = 44100.0;
constexpr double kSeconds = 20.0;
// A buffer of a second configured: a change heard only after what the
// device holds comes at least half a second late.
constexpr uint32_t kBufferMs = 1000;
// How soon after the call the device must play the change.
constexpr int64_t kSoon = static_cast<int64_t>(0.25 * kRate);

// Left: 0.9 x the stream's time over its length; right: 0.5.
std::filesystem::path ramp()
{
    return AudioFixtures::lavfi("ramp.wav", "aevalsrc=exprs=0.9*t/20|0.5:s=44100:d=20", "-c:a pcm_f32le");
}

// One frame the device played: the stream's frame it came from and the
// level it was played at (0 for silence).
struct Played {
    double frame = -1;
    double level = 0;
};

std::vector<Played> decode(const std::vector<float>& heard)
{
    std::vector<Played> out(heard.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const double level = heard[2 * i + 1] / 0.5;
        if (level > 0.05)
            out[i] = Played{heard[2 * i] / level / 0.9 * kSeconds * kRate, level};
    }
    return out;
}

// Plays the ramp on the device; returns once the device played `seconds` of it.
KA_HSTREAM playRamp(const PacedDevice& device, double seconds)
{
    const KA_HSTREAM s = KA_StreamCreateFile(false, ramp().c_str(), 0, 0, KA_SAMPLE_FLOAT);
    if (s == 0 || !KA_ChannelPlay(s, false))
        return 0;
    const auto enough = static_cast<uint64_t>(seconds * kRate);
    return pollUntil([&] { return device.played() >= enough; }) ? s : 0;
}

// Makes a change with the device's clock standing still, and lets the
// clock go on once the player has written frames over those it took back.
// Returns the device frame the clock stood at; -1 when the change failed or
// nothing was written again.
int64_t changeWhileHeld(
    const PacedDevice& device, const std::function<bool()>& change, const std::function<void()>& meanwhile = [] {})
{
    device.hold(true);
    const auto at = static_cast<int64_t>(device.played());
    const uint64_t before = device.rewritten();
    const bool done = change() && pollUntil([&] {
                          meanwhile();
                          return device.rewritten() > before;
                      });
    device.hold(false);
    return done ? at : -1;
}

// The first frame from `from` on for which `changed` holds; -1 when none.
int64_t firstWhere(const std::vector<Played>& played, int64_t from, const std::function<bool(const Played&)>& changed)
{
    for (size_t i = static_cast<size_t>(std::max<int64_t>(0, from)); i < played.size(); ++i)
        if (changed(played[i]))
            return static_cast<int64_t>(i);
    return -1;
}

// Each frame from `begin` to `end` follows the one before it in the stream.
void expectContinuous(const std::vector<Played>& played, int64_t begin, int64_t end, const std::string& what)
{
    int wrong = 0;
    for (int64_t i = std::max<int64_t>(begin, 1); i < end && i < static_cast<int64_t>(played.size()); ++i) {
        const double step = played[static_cast<size_t>(i)].frame - played[static_cast<size_t>(i - 1)].frame;
        if (std::fabs(step - 1.0) > 0.5 && ++wrong <= 3)
            ADD_FAILURE() << what << ": the device played stream frame " << played[static_cast<size_t>(i)].frame
                          << " after " << played[static_cast<size_t>(i - 1)].frame << " (device frame " << i << ")";
    }
    EXPECT_EQ(wrong, 0) << what << ": frames skipped or played twice";
}

} // namespace

TEST(RewindingOutput, SeekIsHeardSoonAndFromWhereItWent)
{
    PacedDevice device(kBufferMs);
    ASSERT_TRUE(device.ok) << "the paced device opens, code " << KA_ErrorGetCode();
    struct Case {
        const char* name;
        double to; // seconds
    };
    const Case cases[] = {{"forward", 12.0}, {"back", 1.0}};
    const KA_HSTREAM s = playRamp(device, 3.0);
    ASSERT_NE(s, 0u) << "the ramp plays";
    int64_t since = 1; // the last seek heard
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t asked = changeWhileHeld(
            device, [&] { return KA_ChannelSetPosition(s, KA_ChannelSeconds2Bytes(s, c.to), KA_POS_BYTE); });
        ASSERT_GE(asked, 0) << "the device was rewound and written again";
        ASSERT_TRUE(pollUntil([&] { return static_cast<int64_t>(device.played()) >= asked + 2 * kSoon; }));
        const std::vector<Played> played = decode(device.heard());
        const double target = c.to * kRate;
        const int64_t jump = firstWhere(played, asked,
                                        [&](const Played& p) { return std::fabs(p.frame - target) < 0.5; });
        ASSERT_GE(jump, 0) << "the device played the frame sought to";
        EXPECT_LE(jump - asked, kSoon) << "the seek was heard " << (jump - asked) / kRate << " s after it was asked";
        expectContinuous(played, since, jump, "before the seek");
        expectContinuous(played, jump + 1, asked + 2 * kSoon, "after the seek");
        since = jump + 1;
    }
    KA_StreamFree(s);
}

TEST(RewindingOutput, NewLevelIsHeardSoonWithNoFrameSkippedOrRepeated)
{
    struct Case {
        const char* name;
        std::function<bool(KA_HSTREAM)> halve;
    };
    const Case cases[] = {
        {"volume", [](KA_HSTREAM s) { return KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, 0.5f); }},
        {"preamp",
         [](KA_HSTREAM s) {
             // As the player's preamp: a volume effect, set while playing.
             const KA_HFX fx = KA_ChannelSetFX(s, KA_FX_VOLUME, 0);
             const KA_FX_VOLUME_PARAM half{0.5f, 0.5f, 0.0f, 0};
             return fx != 0 && KA_FXSetParameters(fx, &half);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedDevice device(kBufferMs);
        ASSERT_TRUE(device.ok) << "the paced device opens, code " << KA_ErrorGetCode();
        const KA_HSTREAM s = playRamp(device, 2.0);
        ASSERT_NE(s, 0u) << "the ramp plays";
        // Meanwhile the position and the samples shown follow what the
        // device plays: the frames it still held before those rendered
        // again are shown, never a gap, and the position never goes back.
        int gaps = 0;
        int backs = 0;
        uint64_t last = 0;
        std::vector<float> shown(2 * 512);
        const auto watch = [&] {
            const uint64_t position = KA_ChannelGetPosition(s, KA_POS_BYTE);
            backs += position < last ? 1 : 0;
            last = position;
            const uint32_t bytes = static_cast<uint32_t>(shown.size() * sizeof(float));
            if (KA_ChannelGetData(s, shown.data(), bytes | KA_DATA_FLOAT) == bytes)
                for (size_t i = 1; i < shown.size(); i += 2)
                    if (shown[i] < 0.2f) {
                        ++gaps;
                        break;
                    }
        };
        const int64_t asked = changeWhileHeld(
            device, [&] { return c.halve(s); }, watch);
        ASSERT_GE(asked, 0) << "the device was rewound and written again";
        ASSERT_TRUE(pollUntil([&] {
            watch();
            return static_cast<int64_t>(device.played()) >= asked + 4 * kSoon;
        }));
        EXPECT_EQ(gaps, 0) << "samples shown missing after the new level";
        EXPECT_EQ(backs, 0) << "the position went back";
        const std::vector<Played> played = decode(device.heard());
        const int64_t start = firstWhere(played, 0, [](const Played& p) { return p.level > 0.9; });
        ASSERT_GE(start, 0) << "the ramp reached the device";
        const int64_t halved = firstWhere(played, start, [](const Played& p) { return p.level < 0.75; });
        ASSERT_GE(halved, 0) << "the new level was heard";
        EXPECT_LE(halved - asked, kSoon) << "the new level was heard " << (halved - asked) / kRate
                                         << " s after it was set";
        expectContinuous(played, start + 1, asked + 4 * kSoon, "across the new level");
        for (int64_t i = halved; i < asked + 4 * kSoon; ++i)
            if (std::fabs(played[static_cast<size_t>(i)].level - 0.5) > 1e-3) {
                ADD_FAILURE() << "device frame " << i << " played at " << played[static_cast<size_t>(i)].level;
                break;
            }
        KA_StreamFree(s);
    }
}

TEST(RewindingOutput, LongBufferOnlyWhereTheDeviceTakesFramesBack)
{
    {
        PacedDevice device;
        ASSERT_TRUE(device.ok) << "the paced device opens, code " << KA_ErrorGetCode();
        KA_INFO info{};
        ASSERT_TRUE(KA_GetInfo(&info));
        EXPECT_GE(info.latency, 590u) << "the long buffer where the device rewinds";
        // The output thread writes a period at a time: five a second.
        const KA_HSTREAM s = playRamp(device, 0.5);
        ASSERT_NE(s, 0u);
        EXPECT_GE(static_cast<double>(device.period()), 0.19 * kRate);
        KA_StreamFree(s);
    }
    // The sound server's plug-in says it rewinds, but what it was given has
    // gone on to the server: the configured buffer.
    PulseServer server;
    ASSERT_TRUE(server.ok()) << "pulseaudio could not be started";
    server.use();
    {
        std::ofstream rc(testHome() / ".asoundrc");
        rc << "pcm.kavioserver { type pulse }\n";
    }
    ::unsetenv("KAVIO_AUDIO_DEVICE");
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "kavioserver");
    ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0)) << KA_ErrorGetCode();
    EXPECT_EQ(driverInUse(), "alsa");
    KA_INFO info{};
    ASSERT_TRUE(KA_GetInfo(&info));
    EXPECT_GE(info.latency, 150u);
    EXPECT_LE(info.latency, 170u) << "the configured buffer where the device can't take frames back";
    KA_Free();
    KA_SetConfigPtr(KA_CONFIG_DEVICE_NAME, "");
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
}
