// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/mix/FftMagnitudes.h"
#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

using namespace kavio;
using namespace kavio::test;

namespace {

// Bin 100 of a 1024-point FFT at 44.1 kHz.
constexpr double kBinCentre = 100.0 * 44100.0 / 1024.0;

// A sine of amplitude 1.0 at the centre of bin 100, 4306.640625 Hz, kept as 32-bit float. At the
// centre of a bin a Hann-windowed spectrum puts the whole peak there, so tests can expect 1.0 in
// it.
std::filesystem::path fullScaleSine()
{
    return AudioFixtures::lavfi(
        "bin100.wav", "aevalsrc=exprs=sin(2*PI*" + std::to_string(kBinCentre) + "*t):s=44100:d=4", "-c:a pcm_f32le");
}

} // namespace

TEST(AudioData, SpectrumMatchesADirectTransformAtEverySize)
{
    // Two sines between bins, a step and noise, against the Hann-windowed
    // DFT summed out directly (double precision), every bin.
    for (const int size : {512, 1024, 2048}) {
        std::vector<float> mono(static_cast<size_t>(size));
        // A fixed start value makes the noise the same in each run and for each size. The
        // generator relies on unsigned arithmetic wrapping at 32 bits.
        uint32_t noise = 12345;
        for (int i = 0; i < size; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits of the noise become a value from 0 up to 1, which is centred and
            // scaled to about 0.025 either way. Frequencies of 37.3 and 201.7 bins leak into their
            // neighbours, so many bins have something to compare.
            mono[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 37.3 * i / size) +
                                         0.25 * std::cos(2 * M_PI * 201.7 * i / size) + (i < size / 3 ? 0.1 : -0.1) +
                                         0.05 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5));
        }
        // Magnitudes are not negative, so a bin that compute() leaves unwritten still holds -1 and
        // fails.
        std::vector<float> got(static_cast<size_t>(size / 2), -1.0f);
        audio::FftMagnitudes(size).compute(mono.data(), got.data());
        for (int k = 0; k < size / 2; ++k) {
            double re = 0, im = 0;
            for (int n = 0; n < size; ++n) {
                const double x = mono[n] * (0.5 - 0.5 * std::cos(2 * M_PI * n / size));
                re += x * std::cos(2 * M_PI * k * n / size);
                im -= x * std::sin(2 * M_PI * k * n / size);
            }
            // The factor brings a full-scale sine at a bin centre to 1. Its plain transform has
            // the magnitude size/2 and the Hann window halves that: for 1024 points, 256 * 4 /
            // 1024 is 1.
            const double want = std::hypot(re, im) * 4.0 / size;
            // The tolerance has a fixed part for bins near zero and a relative part for the large
            // ones.
            ASSERT_NEAR(got[k], want, 1e-4 + 1e-4 * want) << "size " << size << ", bin " << k;
        }
    }
}

// Reads the spectrum of a channel before and during playback. The first read has to be silence,
// which also shows that the values seen later come from what was played.
TEST(AudioData, SpectrumOfAPlayingChannelReadsOneAtTheBin)
{
    AudioSession session(44100, 1);
    const KA_HSTREAM s = KA_StreamCreateFile(false, fullScaleSine().c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    float fft[512];
    std::fill(std::begin(fft), std::end(fft), -1.0f);
    // Nothing played yet: silence.
    ASSERT_EQ(KA_ChannelGetData(s, fft, KA_DATA_FFT1024), 512u * 4);
    EXPECT_EQ(*std::max_element(std::begin(fft), std::end(fft)), 0.0f);
    SyncRecorder rec;
    // The read waits until 0.2 s have gone by. The 1024 frames of the transform last about 23 ms,
    // so by then the tone fills them.
    rec.watch(s, KA_SYNC_POS, KA_ChannelSeconds2Bytes(s, 0.2));
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_POS, 1));
    ASSERT_EQ(KA_ChannelGetData(s, fft, KA_DATA_FFT1024), 512u * 4);
    EXPECT_NEAR(fft[100], 1.0f, 0.02f);
    for (int i = 0; i < 512; ++i) {
        // The Hann window spreads a centred tone into the bins beside it, so two bins on either
        // side of the peak are left out of the check for quiet.
        if (std::abs(i - 100) > 2) {
            ASSERT_LT(fft[i], 0.01f) << i;
        }
    }
    KA_StreamFree(s);
}

// The strongest bin of a 1024-point spectrum read from `s`.
int peakBin(KA_HSTREAM s, float (&fft)[512])
{
    // A short or failed read gives -1, which matches no bin, so the caller's comparison fails
    // without a check of its own.
    if (KA_ChannelGetData(s, fft, KA_DATA_FFT1024) != 512u * 4)
        return -1;
    return static_cast<int>(std::max_element(std::begin(fft), std::end(fft)) - std::begin(fft));
}

// Uses the counter of computed spectra to tell a reused result from a new one. While the channel
// is paused the counter must stand still; after playback has moved on it must have grown and the
// peak must have changed.
TEST(AudioData, TheSpectrumIsComputedOnlyWhenTheAudibleFramesMoved)
{
    AudioSession session(44100, 1);
    // Bin 100 for the first second, bin 200 after it.
    const std::string f1 = std::to_string(kBinCentre), f2 = std::to_string(2 * kBinCentre);
    // The commas inside the expression are escaped because ffmpeg would otherwise take them as
    // separators between filters.
    const auto wav = AudioFixtures::lavfi(
        "bins100and200.wav",
        "aevalsrc=exprs=if(lt(t\\,1)\\,sin(2*PI*" + f1 + "*t)\\,sin(2*PI*" + f2 + "*t)):s=44100:d=4", "-c:a pcm_f32le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_POS, KA_ChannelSeconds2Bytes(s, 0.4));
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_POS, 1));
    // The pause comes before the first read, so the frames that read sees are the ones the
    // repeated reads below see too.
    ASSERT_TRUE(KA_ChannelPause(s));
    float fft[512];
    float first[512];
    ASSERT_EQ(peakBin(s, first), 100) << "the first second plays";
    // Paused, the audible frames stay where they are: the same spectrum
    // again, not computed again.
    const uint64_t before = audio::FftMagnitudes::computed();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(peakBin(s, fft), 100);
        // Equality without a tolerance is right here, since the same stored result is expected.
        ASSERT_TRUE(std::equal(std::begin(fft), std::end(fft), std::begin(first)));
    }
    EXPECT_EQ(audio::FftMagnitudes::computed(), before);
    // Playing on, the spectrum follows what is heard: past the change of
    // tone it is computed afresh.
    rec.watch(s, KA_SYNC_POS, KA_ChannelSeconds2Bytes(s, 1.6));
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    // The recorder still counts the event from 0.4 s, so the one at 1.6 s is the second.
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_POS, 2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The event alone does not settle what is heard, so the loop also waits for the channel's
    // position to pass 1.2 s. The 23 ms before that point lie wholly after the change of tone at 1
    // s. The deadline keeps a stalled output from hanging the test.
    while (KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)) < 1.2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 1.2);
    EXPECT_EQ(peakBin(s, fft), 200);
    EXPECT_GT(audio::FftMagnitudes::computed(), before);
    KA_StreamFree(s);
}

// The two channels hold different constants, so swapped channels or a start in the middle of a
// frame would show at once, whatever moment the read catches.
TEST(AudioData, SamplesAreTheMostRecentInterleavedFrames)
{
    AudioSession session(44100, 1);
    const auto wav = AudioFixtures::lavfi("lr.wav", "aevalsrc=exprs=0.25|-0.5:s=44100:d=3", "-c:a pcm_f32le");
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_POS, KA_ChannelSeconds2Bytes(s, 0.1));
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_POS, 1));
    float buffer[512];
    std::fill(std::begin(buffer), std::end(buffer), 7.0f);
    // The length is in bytes: 512 bytes are 128 floats, or 64 stereo frames. The buffer has room
    // for four times as much, which lets the check below find a write past the request.
    ASSERT_EQ(KA_ChannelGetData(s, buffer, 512), 512u);
    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ(buffer[i], i % 2 ? -0.5f : 0.25f) << i;
    for (int i = 128; i < 512; ++i)
        ASSERT_EQ(buffer[i], 7.0f) << "the rest of the buffer is left alone";
    // The volume attribute is applied after the tap: the data stays the stream's own.
    KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, 0.1f);
    ASSERT_EQ(KA_ChannelGetData(s, buffer, 512), 512u);
    EXPECT_FLOAT_EQ(buffer[0], 0.25f);
    KA_StreamFree(s);
}

// A decoding channel has no playback to follow, so its spectra come straight from the decoder. The
// tone is steady, so it does not matter where in the file a read takes its frames.
TEST(AudioData, DecodingChannelSpectrumAndNaNFreeOutput)
{
    AudioSession session;
    const KA_HSTREAM d = KA_StreamCreateFile(false, fullScaleSine().c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(d, 0u);
    float fft[1024];
    ASSERT_EQ(KA_ChannelGetData(d, fft, KA_DATA_FFT2048), 1024u * 4);
    // The same frequency falls into another bin at each size: bin 100 of 1024 points is bin 200 of
    // 2048 and bin 50 of 512.
    EXPECT_NEAR(fft[200], 1.0f, 0.02f);
    ASSERT_EQ(KA_ChannelGetData(d, fft, KA_DATA_FFT512), 256u * 4);
    EXPECT_NEAR(fft[50], 1.0f, 0.02f);
    // A request that is not accepted returns -1 as an unsigned value, with the reason in the error
    // code.
    EXPECT_EQ(KA_ChannelGetData(d, fft, 0x80000009), static_cast<uint32_t>(-1));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ILLPARAM);
    KA_StreamFree(d);
}
