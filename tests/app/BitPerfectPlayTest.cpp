// SPDX-License-Identifier: GPL-3.0-or-later
// At full volume, centred, the equalizer off and ReplayGain off, what a file
// decodes to reaches the device unchanged at the file's own rate and depth:
// the host and the real engine on the capture output.
#include "CaptureHostTest.h"

#include <cstring>
#include <string>
#include <vector>

namespace kavio::test {
namespace {

class BitPerfectPlayTest : public CaptureHostTest { };

// What the audio library decodes `file` to, as floats.
std::vector<float> decodedFloats(const std::filesystem::path& file)
{
    const KA_HSTREAM d = KA_StreamCreateFile(false, file.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    EXPECT_NE(d, 0u) << KA_ErrorGetCode();
    std::vector<float> out;
    std::vector<float> block(4096);
    for (uint32_t got = 0; d && (got = KA_ChannelGetData(d, block.data(), 4096 * 4)) != 0 && got != ~0u;)
        out.insert(out.end(), block.begin(), block.begin() + got / 4);
    KA_StreamFree(d);
    return out;
}

TEST_F(BitPerfectPlayTest, LosslessFilesReachTheDeviceBitForBitAtTheirOwnRateAndDepth)
{
    struct Case {
        std::string format;
        std::string sampleFormat;
        int rate;
        int bits;
    };
    int n = 0;
    for (const Case& c :
         {Case{"flac", "s16", 44100, 16}, Case{"flac", "s24", 96000, 24}, Case{"wav", "s24", 192000, 24}}) {
        SCOPED_TRACE(c.format + " " + c.sampleFormat + " " + std::to_string(c.rate));
        AudioFixtures::SignalShape shape = AudioFixtures::signalPart(c.format, c.rate, 0, -1, 1.5);
        shape.sampleFormat = c.sampleFormat;
        finish();
        start("lossless" + std::to_string(n++));
        fill({q(AudioFixtures::signal(shape))});
        playThrough(1);
        const WavFile got = capture();
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.rate, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(got.validBits, c.bits);
        EXPECT_FALSE(got.isFloat);
        const WavFile signal = wholeSignal(shape);
        ASSERT_TRUE(signal.ok) << signal.error;
        // After the first stream's half-second rise from silence, every frame.
        const int64_t rise = c.rate / 2;
        expectFrames(got, rise, signal, rise, signal.frames() - rise);
    }
}

TEST_F(BitPerfectPlayTest, ADecodedMp3ReachesTheDeviceAsItWasDecoded)
{
    const auto mp3 = AudioFixtures::signal(AudioFixtures::signalPart("mp3", 44100, 0, -1, 1.5));
    const std::vector<float> decoded = decodedFloats(mp3);
    ASSERT_GT(decoded.size(), 44100u * 2);
    fill({q(mp3)});
    playThrough(1);
    const WavFile got = capture();
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.rate, 44100u);
    ASSERT_TRUE(got.isFloat) << "the decoder's floats, never rounded to integers";
    ASSERT_EQ(got.channels, 2);
    ASSERT_GE(got.floats.size(), decoded.size());
    const size_t rise = 22050 * 2;
    size_t differ = 0;
    for (size_t i = rise; i < decoded.size(); ++i)
        differ += std::memcmp(&got.floats[i], &decoded[i], sizeof(float)) != 0 ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "of " << decoded.size() - rise << " samples";
}

} // namespace
} // namespace kavio::test
