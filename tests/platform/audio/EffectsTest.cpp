// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kavio;
using namespace kavio::test;

namespace {

// Checks volume, balance, equalizer bands and level ramps by comparing rendered samples with
// values worked out from known input. Signals made by ffmpeg run either through the captured
// output, which gives interleaved stereo, or through a decoding channel, which gives the file's
// own channel layout. The rms helper measures one part of such a buffer: begin and end count
// frames of stride values, offset picks the channel, and an empty range gives 0. Dividing by the
// input's known level and passing the ratio to db gives the gain in decibels. Effects are added
// before the audio is read or played, so they act from the first sample.
double rms(const std::vector<float>& v, size_t begin, size_t end, size_t stride, size_t offset)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = begin * stride + offset; i < end * stride && i < v.size(); i += stride, ++n)
        sum += static_cast<double>(v[i]) * v[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

// Takes a ratio of amplitudes, hence the factor 20: a ratio of 2 is about 6.02 dB.
double db(double ratio) { return 20.0 * std::log10(ratio); }

// Appends a band to the channel's effects and returns its handle. It checks with EXPECT because
// the fatal ASSERT macros work only in functions returning void.
KA_HFX addBand(KA_HSTREAM s, float centre, float bandwidth, float gain)
{
    const KA_HFX fx = KA_ChannelSetFX(s, KA_FX_PARAMEQ, 0);
    KA_PARAMEQ p{centre, bandwidth, gain};
    EXPECT_TRUE(KA_FXSetParameters(fx, &p));
    return fx;
}

// Plays a whole stream and waits for its end.
void playToEnd(KA_HSTREAM s)
{
    SyncRecorder rec;
    // The end is watched before playback starts, so that even a very short stream cannot finish
    // unnoticed. A failed ASSERT leaves only this helper, and the calling test goes on.
    rec.watch(s, KA_SYNC_END);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
}

} // namespace

TEST(AudioEffects, CapturedSamplesFollowVolumeAndBalance)
{
    // The channels differ in period and sign, so swapped channels or a shift by even one frame
    // break the comparison.
    const auto wav = AudioFixtures::lavfi(
        "ramp.wav", "aevalsrc=exprs=mod(n\\,1000)/2000|-mod(n\\,700)/2000:s=44100:d=1", "-c:a pcm_f32le");
    AlsaCapture capture;
    ASSERT_TRUE(capture.ok()) << KA_ErrorGetCode();
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, 0.5f));
    ASSERT_TRUE(KA_ChannelSetAttribute(s, KA_ATTRIB_PAN, 0.5f)); // right: the left side drops by half
    playToEnd(s);
    KA_StreamFree(s);
    const auto out = capture.finishFloats();
    ASSERT_GE(out.size(), 44100u * 2);
    for (int64_t n = 0; n < 44100; ++n) {
        // At n = 1500 the left input is 500 / 2000 = 0.25 and the right one is -100 / 2000 =
        // -0.05, so the output must be 0.0625 and -0.025.
        const float l = static_cast<float>(n % 1000) / 2000.0f;
        const float r = -static_cast<float>(n % 700) / 2000.0f;
        // The left factor 0.25 is the volume 0.5 times the balance loss 0.5; the right side gets
        // the volume alone.
        ASSERT_FLOAT_EQ(out[n * 2], l * 0.25f) << n;
        ASSERT_FLOAT_EQ(out[n * 2 + 1], r * 0.5f) << n;
    }
}

TEST(AudioEffects, CapturedEqualizerGainAtTheBandCentre)
{
    const auto wav = AudioFixtures::lavfi("sine1k.wav", "sine=frequency=1000:duration=2:sample_rate=44100",
                                          "-c:a pcm_f32le");
    struct Case {
        float gain;
        float expectedDb;
    };
    // The last case asks for 40 dB but expects 15, the upper limit for a band's gain.
    for (const Case c : {Case{6.0f, 6.0f}, Case{-9.0f, -9.0f}, Case{12.0f, 12.0f}, Case{40.0f, 15.0f}}) {
        AlsaCapture capture;
        ASSERT_TRUE(capture.ok());
        const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
        ASSERT_NE(s, 0u);
        // With this volume the sine peaks at 0.0125, so even 15 dB of boost stays near 0.07, far
        // below full scale.
        KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, 0.1f);
        // Neighbouring bands far away barely touch 1 kHz; the band at 1 kHz sets the gain.
        addBand(s, 1000.0f, 18.0f, c.gain);
        playToEnd(s);
        KA_StreamFree(s);
        // The capture is stereo, so values 22050 to 66150 are frames 11025 to 33075. This window
        // from 0.25 to 0.75 s leaves out the filter's start and the stream's end.
        const auto out = capture.finishFloats();
        // The sine's own RMS is 0.1 x 0.125 / sqrt(2) (ffmpeg's sine source is at 1/8 full scale).
        const double level = rms(out, 22050, 66150, 1, 0) / (0.1 * 0.125 / std::sqrt(2.0));
        EXPECT_NEAR(db(level), c.expectedDb, 0.1) << c.gain;
    }
}

TEST(AudioEffects, CapturedPreampRampIsLinear)
{
    const auto wav = AudioFixtures::lavfi("dc.wav", "aevalsrc=exprs=0.5:s=44100:d=1.5", "-c:a pcm_f32le");
    AlsaCapture capture;
    ASSERT_TRUE(capture.ok());
    const KA_HSTREAM s = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT);
    const KA_HFX fx = KA_ChannelSetFX(s, KA_FX_VOLUME, 0);
    ASSERT_NE(fx, 0u);
    // Target 1 from current level 0 over 0.5 s, which is 22050 frames at 44100 Hz.
    KA_FX_VOLUME_PARAM p{1.0f, 0.0f, 0.5f, 0};
    ASSERT_TRUE(KA_FXSetParameters(fx, &p));
    playToEnd(s);
    KA_StreamFree(s);
    const auto out = capture.finishFloats();
    ASSERT_GE(out.size(), 66150u * 2);
    // The first frame has already taken one step of the ramp, hence n + 1. At n = 7 the input 0.5
    // is scaled by 8 / 22050.
    for (int64_t n = 0; n < 22050; n += 7)
        ASSERT_NEAR(out[n * 2], 0.5 * (n + 1) / 22050.0, 1e-5) << n;
    // Once the ramp is over the level must hold at the target, so the input comes through
    // unchanged. This loop reads the right channel, the one above the left.
    for (int64_t n = 22050; n < 66150; n += 101)
        ASSERT_FLOAT_EQ(out[n * 2 + 1], 0.5f) << n;
}

TEST(AudioEffects, NewTargetContinuesTheRampFromTheLevelReached)
{
    AudioSession session;
    const auto wav = AudioFixtures::lavfi("dc.wav", "aevalsrc=exprs=0.5:s=44100:d=1.5", "-c:a pcm_f32le");
    const KA_HSTREAM d = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    const KA_HFX fx = KA_ChannelSetFX(d, KA_FX_VOLUME, 0);
    KA_FX_VOLUME_PARAM p{1.0f, 0.0f, 0.5f, 0};
    ASSERT_TRUE(KA_FXSetParameters(fx, &p));
    std::vector<float> block(11025); // a quarter of the ramp, mono
    ASSERT_EQ(KA_ChannelGetData(d, block.data(), static_cast<uint32_t>(block.size() * 4)), block.size() * 4);
    KA_FX_VOLUME_PARAM now{};
    ASSERT_TRUE(KA_FXGetParameters(fx, &now));
    // 11025 of the ramp's 22050 frames have been read, so reading the parameters back must show
    // the level reached and not the starting value.
    EXPECT_NEAR(now.fCurrent, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(now.fTarget, 1.0f);
    // Only the target changes; the structure is passed back with the current level just read, and
    // the ramp goes on from there.
    now.fTarget = 0.25f;
    ASSERT_TRUE(KA_FXSetParameters(fx, &now));
    float next[4];
    ASSERT_EQ(KA_ChannelGetData(d, next, sizeof next), sizeof next);
    // Both samples are near 0.25. One step of the new ramp is only about 0.000006, so the
    // tolerance still catches a restart from another level.
    EXPECT_NEAR(next[0], block.back(), 1e-4f); // no jump
    EXPECT_LT(next[3], next[0]); // heading down now
    KA_StreamFree(d);
}

TEST(AudioEffects, ParametersAreClampedAndNaNRefused)
{
    AudioSession session;
    const auto wav = AudioFixtures::lavfi("sine1k.wav", "sine=frequency=1000:duration=2:sample_rate=44100",
                                          "-c:a pcm_f32le");
    const KA_HSTREAM d = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    const KA_HFX band = KA_ChannelSetFX(d, KA_FX_PARAMEQ, 0);
    struct Case {
        KA_PARAMEQ in;
        KA_PARAMEQ out;
    };
    // The limits seen here are a gain of -15 to 15, a bandwidth of 1 to 36 and a centre of at most
    // 0.45 times the sample rate, which is 19845 Hz at 44100. Values out of range are accepted and
    // clamped, not refused.
    const std::vector<Case> cases = {
        {{1000, 18, 3}, {1000, 18, 3}},
        {{60, 18, -20}, {60, 18, -15}},
        {{30000, 0.1f, 99}, {0.45f * 44100, 1, 15}},
        {{16000, 50, -3}, {16000, 36, -3}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(KA_FXSetParameters(band, &c.in));
        KA_PARAMEQ got{};
        ASSERT_TRUE(KA_FXGetParameters(band, &got));
        EXPECT_FLOAT_EQ(got.fCenter, c.out.fCenter);
        EXPECT_FLOAT_EQ(got.fBandwidth, c.out.fBandwidth);
        EXPECT_FLOAT_EQ(got.fGain, c.out.fGain);
    }
    KA_PARAMEQ nan{std::nanf(""), 18, 0};
    // NaN cannot be clamped to a limit, since every ordering comparison with it is false, so the
    // call has to fail.
    EXPECT_FALSE(KA_FXSetParameters(band, &nan));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ILLPARAM);
    EXPECT_EQ(KA_ChannelSetFX(d, 1234, 0), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_ILLTYPE);
    // Removing the effect leaves the signal untouched again.
    ASSERT_TRUE(KA_ChannelRemoveFX(d, band));
    // The structure serves only as a place for the result here; the handle of a removed effect
    // must no longer be accepted.
    EXPECT_FALSE(KA_FXGetParameters(band, &nan));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
    KA_StreamFree(d);
}

TEST(AudioEffects, TenBandsInInsertionOrderOnADecodingChannel)
{
    AudioSession session;
    const auto wav = AudioFixtures::lavfi("sine1k.wav", "sine=frequency=1000:duration=2:sample_rate=44100",
                                          "-c:a pcm_f32le");
    const float centres[10] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
    for (float gain : {0.0f, 5.9048f}) {
        const KA_HSTREAM d = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
        const KA_HFX pre = KA_ChannelSetFX(d, KA_FX_VOLUME, 0);
        // Target and current level are equal and the time is 0, so this is a constant factor of
        // 0.5. It is the 0.5 in the reference level below.
        KA_FX_VOLUME_PARAM p{0.5f, 0.5f, 0, 0};
        KA_FXSetParameters(pre, &p);
        std::vector<KA_HFX> bands;
        for (float c : centres)
            bands.push_back(addBand(d, c, 18.0f, c == 1000 ? gain : 0.0f));
        // Handles must grow with each band added, so their order is also the order of insertion.
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_GT(bands[i], bands[i - 1]);
        // The decoding channel is mono here, so 88200 values are the whole two seconds and the
        // measured window runs from 0.5 to 1.5 s.
        std::vector<float> out(88200);
        ASSERT_EQ(KA_ChannelGetData(d, out.data(), static_cast<uint32_t>(out.size() * 4)), out.size() * 4);
        const double level = rms(out, 22050, 66150, 1, 0) / (0.5 * 0.125 / std::sqrt(2.0));
        // Bands next to 1 kHz add a little of their skirts when the 1 kHz band is raised; flat is exact.
        EXPECT_NEAR(db(level), gain, gain == 0 ? 0.01 : 0.1);
        KA_StreamFree(d);
    }
}

TEST(AudioEffects, NaNSamplesNeverReachTheOutput)
{
    AudioSession session;
    // A float WAV with a run of NaNs and infinities in the middle of a sine.
    auto bytes = readFile(
        AudioFixtures::lavfi("nan.wav", "sine=frequency=500:duration=1:sample_rate=44100", "-c:a pcm_f32le"));
    // The samples are the last 44100 * 4 bytes of the mono file, so counting back from the end
    // finds them without parsing the header.
    const size_t data = bytes.size() - 44100 * 4;
    for (size_t i = 10000; i < 10400; ++i) {
        // Even samples become infinity and odd ones NaN, so both kinds reach the effect within the
        // same run.
        const float bad = i % 2 ? std::nanf("") : INFINITY;
        std::memcpy(&bytes[data + i * 4], &bad, 4);
    }
    const auto file = writeFile("nan.wav", bytes);
    const KA_HSTREAM d = KA_StreamCreateFile(false, file.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(d, 0u);
    // The band matters for this test: a filter keeps past values, and a NaN taken into them could
    // spoil the samples long after the bad run.
    addBand(d, 500, 18, 6);
    std::vector<float> out(44100);
    ASSERT_EQ(KA_ChannelGetData(d, out.data(), static_cast<uint32_t>(out.size() * 4)), out.size() * 4);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    // The sine's own RMS is 0.125 / sqrt(2), about 0.088, and 6 dB of gain raises it to about
    // 0.176. Passing 0.1 therefore needs a band that is working again, not just finite output.
    EXPECT_GT(rms(out, 30000, 44000, 1, 0), 0.1); // the filter recovered
    KA_StreamFree(d);
}

TEST(AudioEffects, BandsInOnePassEqualBandsOneByOne)
{
    AudioSession session;
    const auto wav = AudioFixtures::lavfi(
        "noise.wav", "anoisesrc=d=1:c=pink:r=44100:a=0.3,aformat=channel_layouts=stereo", "-c:a pcm_f32le");
    const float centres[10] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
    std::vector<std::vector<float>> outputs;
    // The first pass places the ten bands next to each other and the second puts a volume effect
    // after each one. The two outputs are then compared value by value.
    for (bool separated : {false, true}) {
        const KA_HSTREAM d = KA_StreamCreateFile(false, wav.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
        ASSERT_NE(d, 0u);
        for (int i = 0; i < 10; ++i) {
            // The gains run through -6, -3, 0, 3 and 6 dB twice, so cuts, boosts and flat bands
            // are all mixed in one chain.
            addBand(d, centres[i], 18.0f, static_cast<float>(i % 5) * 3.0f - 6.0f);
            if (separated) { // a unity volume between bands breaks the run
                // Target and current level are both 1 with no ramp time, so the volume effect
                // splits the chain without changing a sample.
                KA_FX_VOLUME_PARAM unity{1, 1, 0, 0};
                KA_FXSetParameters(KA_ChannelSetFX(d, KA_FX_VOLUME, 0), &unity);
            }
        }
        std::vector<float> out(44100 * 2);
        ASSERT_EQ(KA_ChannelGetData(d, out.data(), static_cast<uint32_t>(out.size() * 4)), out.size() * 4);
        outputs.push_back(out);
        KA_StreamFree(d);
    }
    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_NEAR(outputs[0][i], outputs[1][i], 1e-6f) << i;
    // Two silent outputs would also be equal, so the left channel must carry a real signal.
    EXPECT_GT(rms(outputs[0], 1000, 44000, 2, 0), 0.01);
}
