// SPDX-License-Identifier: GPL-3.0-or-later
// A stream made with KA_STREAM_OWN_FORMAT: the output takes its rate,
// channels and depth, and with nothing that changes them the decoder's
// samples reach it unchanged; what changes them is worked in floating
// point and converted once. Captured and compared sample for sample.
#include "AudioTestKit.h"
#include "fixtures/audio/AudioFixtures.h"
#include "fixtures/audio/WavReader.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavio;
using namespace kavio::test;

namespace {

constexpr uint32_t kOwn = KA_SAMPLE_FLOAT | KA_STREAM_OWN_FORMAT;

// Plays `file` made with `flags` through the capture output (opened at
// 44.1 kHz stereo floats) after `prepare` and returns what it kept.
WavFile played(const std::filesystem::path& file, uint32_t flags = kOwn,
               const std::function<void(KA_HSTREAM)>& prepare = {})
{
    const auto out = makeTempDir("own-format") / "out.wav";
    {
        CaptureSession capture(out);
        EXPECT_TRUE(capture.ok);
        const KA_HSTREAM s = KA_StreamCreateFile(false, file.c_str(), 0, 0, flags);
        if (prepare)
            prepare(s);
        playToTheEnd(s);
    }
    return WavFile::read(out);
}

// Frames of `got` equal to `want` (integers), the rest silence (the last
// block is filled up); a failure names the first frame that differs.
void expectSameInts(const WavFile& got, const WavFile& want)
{
    ASSERT_EQ(got.channels, want.channels);
    ASSERT_GE(got.frames(), want.frames());
    EXPECT_LT(got.frames(), want.frames() + 16384);
    for (size_t i = 0; i < got.ints.size(); ++i) {
        const int32_t expected = i < want.ints.size() ? want.ints[i] : 0;
        ASSERT_EQ(got.ints[i], expected) << "frame " << i / static_cast<size_t>(got.channels);
    }
}

AudioFixtures::SignalShape signalOf(const std::string& format, const std::string& sampleFormat, int rate,
                                    double seconds, int channels = 2)
{
    return {.format = format,
            .sampleFormat = sampleFormat,
            .rate = rate,
            .channels = channels,
            .seconds = seconds,
            .from = 0,
            .to = -1,
            .tags = {}};
}

} // namespace

TEST(OwnFormat, TheDecodersIntegersReachTheOutputUnchangedAtTheFilesRateAndDepth)
{
    struct Case {
        std::string format;
        std::string sampleFormat;
        int rate;
        int channels;
        int bits; // what the output takes
    };
    const Case cases[] = {
        {"flac", "s16", 44100, 2, 16}, {"flac", "s24", 96000, 2, 24},
        {"wav", "s24", 192000, 2, 24}, {"wav", "s32", 44100, 2, 32}, // through FFmpeg, beyond what a float holds
        {"wav", "s16", 48000, 1, 16},  {"flac", "s24", 384000, 6, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + " " + c.sampleFormat + " " + std::to_string(c.rate) + " " + std::to_string(c.channels));
        AudioFixtures::SignalShape shape = signalOf(c.format, c.sampleFormat, c.rate, 0.5, c.channels);
        const WavFile got = played(AudioFixtures::signal(shape));
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.rate, static_cast<uint32_t>(c.rate)) << "the file's own rate";
        EXPECT_EQ(got.validBits, c.bits) << "the file's own depth";
        EXPECT_FALSE(got.isFloat);
        shape.format = "wav";
        const WavFile source = WavFile::read(AudioFixtures::signal(shape));
        ASSERT_TRUE(source.ok) << source.error;
        ASSERT_EQ(source.validBits, c.bits);
        expectSameInts(got, source);
    }
}

TEST(OwnFormat, ADecodedMp3ReachesTheOutputAsItsDecoderGaveItAtItsRate)
{
    const auto mp3 = AudioFixtures::signal(signalOf("mp3", "", 48000, 1.0));
    std::vector<float> decoded;
    {
        AudioSession session;
        decoded = decodedFloats(mp3);
    }
    const WavFile got = played(mp3);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.rate, 48000u);
    EXPECT_TRUE(got.isFloat) << "the codec's floats, never rounded to integers";
    ASSERT_GE(got.floats.size(), decoded.size());
    ASSERT_GT(decoded.size(), 40000u * 2);
    for (size_t i = 0; i < got.floats.size(); ++i)
        ASSERT_EQ(got.floats[i], i < decoded.size() ? decoded[i] : 0.0f) << "sample " << i;
}

TEST(OwnFormat, WhatChangesTheSamplesIsWorkedInFloatsAndRoundedOnceAtTheFilesDepth)
{
    const auto flac = AudioFixtures::signal(signalOf("flac", "s24", 96000, 0.3));
    const WavFile source = WavFile::read(AudioFixtures::signal(signalOf("wav", "s24", 96000, 0.3)));
    ASSERT_TRUE(source.ok) << source.error;
    struct Case {
        float volume;
        float pan;
        float gain;
        double left; // factor on each side
        double right;
    };
    for (const Case& c : {Case{0.5f, 0.0f, 1.0f, 0.5, 0.5}, Case{1.0f, 0.5f, 1.0f, 0.5, 1.0},
                          Case{1.0f, 0.0f, 0.25f, 0.25, 0.25}, Case{0.8f, -0.25f, 1.5f, 1.2, 0.9}}) {
        SCOPED_TRACE(std::to_string(c.volume) + " " + std::to_string(c.pan) + " " + std::to_string(c.gain));
        const WavFile got = played(flac, kOwn, [&](KA_HSTREAM s) {
            ASSERT_TRUE(KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, c.volume));
            ASSERT_TRUE(KA_ChannelSetAttribute(s, KA_ATTRIB_PAN, c.pan));
            ASSERT_TRUE(KA_ChannelSetAttribute(s, KA_ATTRIB_GAIN, c.gain));
        });
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.rate, 96000u);
        EXPECT_EQ(got.validBits, 24);
        ASSERT_GE(got.frames(), source.frames());
        // One rounding of the exact product: never more than half a step off.
        for (int64_t f = 0; f < source.frames(); ++f)
            for (int ch = 0; ch < 2; ++ch) {
                const size_t i = static_cast<size_t>(f * 2 + ch);
                const double want = source.ints[i] * (ch ? c.right : c.left);
                ASSERT_LE(std::fabs(got.ints[i] - want), 0.5 + 1e-6 * std::fabs(want)) << "frame " << f;
            }
    }
}

TEST(OwnFormat, AStreamWithoutItPlaysInTheOutputsFormat)
{
    const WavFile got = played(AudioFixtures::signal(signalOf("flac", "s24", 96000, 0.3)), KA_SAMPLE_FLOAT);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.rate, 44100u) << "resampled to the rate the output was opened at";
    EXPECT_TRUE(got.isFloat);
    EXPECT_NEAR(static_cast<double>(got.frames()), 0.3 * 44100, 16384);
}
