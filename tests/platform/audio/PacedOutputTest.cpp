// SPDX-License-Identifier: GPL-3.0-or-later
// The output on a device that plays at the pace of a real card (the paced
// null plug-in of the fixtures, loaded through a test .asoundrc): it writes
// whole periods of a buffer of over 100 ms, and the position and the
// spectrum follow what the device has played, not what was handed to it.
// The device counts the frames it has played and notes where the first loud
// sample came, so the checks hold on a loaded machine too, where neither
// the output thread nor the test keeps to the wall clock.
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using namespace kavio;
using namespace kavio::test;

namespace {

// One look at the stream while it plays, between two readings of the
// device's played frames.
struct Look {
    int64_t playedBefore;
    double position; // seconds of the stream
    bool tone; // the spectrum shows the tone
    int64_t playedAfter;
};

// Plays silence and then a tone on the paced device with a buffer of
// `bufferMs` (0: the default; the output tells between `leastMs` and
// `mostMs`), and checks that the position and the spectrum follow what the
// device has played. The silence lasts a second and the tone 0.6 s, each
// longer by the buffer asked for (a stream ends when the device has its
// last block, not when it was heard).
void followTheDevice(uint32_t bufferMs, uint32_t leastMs, uint32_t mostMs)
{
    SCOPED_TRACE("a buffer of " + std::to_string(bufferMs) + " ms asked for");
    PacedDevice device(bufferMs);
    ASSERT_TRUE(device.ok) << "the paced device opens, code " << KA_ErrorGetCode();
    KA_INFO info{};
    ASSERT_TRUE(KA_GetInfo(&info));
    EXPECT_GE(info.latency, leastMs);
    EXPECT_LE(info.latency, mostMs);
    // A full-scale tone in bin 100 after the silence.
    constexpr double rate = 44100.0;
    const double lead = 1.0 + bufferMs / 1000.0;
    const std::string hz = std::to_string(100.0 * rate / 1024.0);
    const std::string name = "late-tone-" + std::to_string(bufferMs) + ".wav";
    const auto wav = AudioFixtures::lavfi(name,
                                          "aevalsrc=exprs=if(gte(t\\," + std::to_string(lead) + ")\\,sin(2*PI*" + hz +
                                              "*t)\\,0):s=44100:d=" + std::to_string(lead + 0.6 + bufferMs / 1000.0),
                                          "-c:a pcm_f32le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    std::vector<Look> looks;
    float fft[512];
    // The deadline only guards against a hang; the stream ends by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (KA_ChannelIsActive(s) == KA_ACTIVE_PLAYING && std::chrono::steady_clock::now() < deadline) {
        Look look{};
        look.playedBefore = static_cast<int64_t>(device.played());
        look.position = KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE));
        ASSERT_EQ(KA_ChannelGetData(s, fft, KA_DATA_FFT1024), 512u * 4);
        look.tone = fft[100] > 0.5f;
        look.playedAfter = static_cast<int64_t>(device.played());
        // A look during which the stream ended is no look at a playing
        // stream: the end comes when the device has the last block, and
        // the position of an ended stream is its length.
        if (KA_ChannelIsActive(s) == KA_ACTIVE_PLAYING)
            looks.push_back(look);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    KA_StreamFree(s);
    ASSERT_FALSE(looks.empty()) << "the stream played";

    // Where the tone's first loud sample sits in the device's frames, and
    // so where the stream's first frame sits.
    const int64_t loud = device.firstLoud();
    ASSERT_GE(loud, 0) << "the tone reached the device";
    const int64_t origin = loud - static_cast<int64_t>(lead * rate);
    // The output takes a block of one period from the stream before it
    // writes it: when the device has run dry meanwhile (an output thread
    // held up on a loaded machine), the position may count that block
    // before the device has it. Nothing else may run ahead.
    const auto block = static_cast<int64_t>(device.period());
    ASSERT_GT(block, 0);
    size_t first = looks.size();
    size_t worst = 0;
    const auto ahead = [&](const Look& look) {
        return origin + static_cast<int64_t>(look.position * rate) - look.playedAfter;
    };
    for (size_t i = 0; i < looks.size(); ++i) {
        if (ahead(looks[i]) > ahead(looks[worst]))
            worst = i;
        if (looks[i].tone && first == looks.size())
            first = i;
    }
    EXPECT_LE(ahead(looks[worst]), block)
        << "the position never runs ahead of the device: " << looks[worst].position << " s when the device had played "
        << looks[worst].playedAfter << " frames of which the stream's began at frame " << origin;
    ASSERT_LT(first, looks.size()) << "the tone reached the spectrum";
    // Not before the device played it: the spectrum reads the 1024 frames
    // that end at the position (with the same allowance).
    EXPECT_GE(looks[first].playedAfter + block, loud)
        << "the spectrum showed the tone " << (loud - looks[first].playedAfter)
        << " frames before the device played it";
    // And soon after: the last look without it came while the device had
    // played less than 0.1 s of the tone.
    if (first > 0) {
        EXPECT_LT(looks[first - 1].playedBefore - loud, static_cast<int64_t>(0.1 * rate))
            << "the device had played " << (looks[first - 1].playedBefore - loud) / rate
            << " s of the tone and the spectrum didn't show it";
    }
}

} // namespace

TEST(PacedOutput, PositionAndSpectrumFollowWhatTheDeviceHasPlayed)
{
    // The usual buffer (the long one of a device that rewinds at most), and
    // one asked for that holds more than a second: the frames the spectrum
    // reads wait in it that long.
    followTheDevice(0, 100, 650);
    followTheDevice(2000, 1900, 2100);
}
