// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "DsfWriter.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kavio;
using namespace kavio::test;

namespace {

// Checks both ways of playing a DSF file: converted to PCM, or as DSD over PCM, where each 24-bit
// sample holds a marker byte and two DSD bytes. The fixture writer also hands back the DSD bytes
// of each channel, and these are the reference for the bit-exact comparisons. Decoding channels
// are read directly with KA_ChannelGetData, while the last test plays through the captured device
// to show that the words arrive there unchanged.
constexpr uint32_t kDsdRate = 2822400;

// A DSD64 file of a 1 kHz sine; `bytes` gets each channel's DSD bytes.
std::filesystem::path makeDsf(double seconds, std::vector<std::vector<uint8_t>>& bytes)
{
    const auto path = makeTempDir("dsd") / "tone.dsf";
    writeDsf(path, kDsdRate, seconds, 1000.0, &bytes);
    return path;
}

// Turns a float sample back into its 24-bit word by scaling with 2^23 and keeping the low 24 bits,
// which also folds negative values into two's complement. For example, -0.046875 becomes -393216
// and then 0xFA0000. A float holds 24 significant bits, so no bit of the word is lost.
uint32_t wordOf(float v) { return static_cast<uint32_t>(std::lrint(v * 8388608.0f)) & 0xFFFFFF; }

} // namespace

TEST(AudioDsd, ConvertsToPcmAtTheOutputRate)
{
    AudioSession session;
    std::vector<std::vector<uint8_t>> bytes;
    const auto dsf = makeDsf(0.5, bytes);
    const KA_HSTREAM d = KA_StreamCreateFile(false, dsf.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(d, 0u) << KA_ErrorGetCode();
    KA_CHANNELINFO info{};
    KA_ChannelGetInfo(d, &info);
    // The channel reports the session's output rate, not the DSD rate, while origres keeps the
    // one-bit source resolution.
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.origres, 1u);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_DSD_PCM);
    EXPECT_NEAR(KA_ChannelBytes2Seconds(d, KA_ChannelGetLength(d, KA_POS_BYTE)), 0.5, 0.01);
    // Reads past the first 4096 stereo frames, so that the spectrum is taken from the steady tone
    // and not from the start of the conversion.
    std::vector<float> skip(4096 * 2);
    KA_ChannelGetData(d, skip.data(), static_cast<uint32_t>(skip.size() * 4));
    float fft[512];
    ASSERT_EQ(KA_ChannelGetData(d, fft, KA_DATA_FFT1024), 2048u);
    const int peak = static_cast<int>(std::max_element(fft, fft + 512) - fft);
    // A bin is 44100 / 1024, about 43.07 Hz wide, so 1000 Hz lies at 23.2 and the peak may be bin
    // 23 or 24.
    EXPECT_NEAR(peak, 1000.0 * 1024 / 44100, 1.0);
    EXPECT_GT(fft[peak], 0.2f);
    KA_StreamFree(d);

    // The last argument sets the PCM rate here, in place of the output's 44100 Hz.
    const KA_HSTREAM at48 = KA_DSD_StreamCreateFile(false, dsf.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE,
                                                    48000);
    ASSERT_NE(at48, 0u);
    KA_ChannelGetInfo(at48, &info);
    EXPECT_EQ(info.freq, 48000u);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_DSD_PCM);
    KA_StreamFree(at48);

    const auto wav = AudioFixtures::lavfi("notdsd.wav", "sine=frequency=440:duration=0.5", "-c:a pcm_s16le");
    // Valid PCM audio is still refused, both with DSD over PCM requested and without it.
    EXPECT_EQ(KA_DSD_StreamCreateFile(false, wav.c_str(), 0, 0, KA_DSD_DOP, 0), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FILEFORM);
    EXPECT_EQ(KA_DSD_StreamCreateFile(false, wav.c_str(), 0, 0, 0, 0), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FILEFORM);
}

TEST(AudioDsd, DsdOverPcmPacksMarkersAndBitsExactly)
{
    AudioSession session;
    std::vector<std::vector<uint8_t>> bytes;
    const auto dsf = makeDsf(0.25, bytes);
    for (uint32_t mode : {KA_DSD_DOP, KA_DSD_DOP_AA}) {
        const KA_HSTREAM d = KA_DSD_StreamCreateFile(false, dsf.c_str(), 0, 0, mode | KA_STREAM_DECODE, 0);
        ASSERT_NE(d, 0u) << KA_ErrorGetCode();
        KA_CHANNELINFO info{};
        KA_ChannelGetInfo(d, &info);
        EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_DSD);
        // Each frame carries 16 DSD bits per channel, which gives 2822400 / 16 = 176400 Hz.
        EXPECT_EQ(info.freq, kDsdRate / 16);
        EXPECT_EQ(info.chans, 2u);
        const int64_t frames = static_cast<int64_t>(bytes[0].size() / 2);
        EXPECT_EQ(KA_ChannelGetLength(d, KA_POS_BYTE), static_cast<uint64_t>(frames) * 8);
        // The 100 spare frames leave room for a read that runs too far, so played padding would
        // show up as a larger byte count.
        std::vector<float> words(static_cast<size_t>(frames + 100) * 2);
        const uint32_t got = KA_ChannelGetData(d, words.data(), static_cast<uint32_t>(words.size() * 4));
        ASSERT_EQ(got, static_cast<uint32_t>(frames * 8)) << "the last block's padding is not played";
        for (int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c) {
                // Even frames carry 0x05 and odd ones 0xFA, with the earlier DSD byte above the
                // later one. Bytes 0x69 and 0x96 in frame 1 give 0xFA6996.
                const uint32_t expected = (f % 2 ? 0xFAu : 0x05u) << 16 | bytes[c][f * 2] << 8 | bytes[c][f * 2 + 1];
                ASSERT_EQ(wordOf(words[f * 2 + c]), expected) << f << " " << c;
            }
        // Seeking keeps the markers on the frame parity.
        ASSERT_TRUE(KA_ChannelSetPosition(d, 12345 * 8, KA_POS_BYTE));
        float w[2];
        ASSERT_EQ(KA_ChannelGetData(d, w, sizeof w), sizeof w);
        // Frame 12345 is odd, so the first word after the seek must carry 0xFA and bytes 24690 and
        // 24691, not restart at 0x05.
        EXPECT_EQ(wordOf(w[0]), 0xFAu << 16 | bytes[0][12345 * 2] << 8 | bytes[0][12345 * 2 + 1]);
        KA_StreamFree(d);
    }
}

TEST(AudioDsd, DsdOverPcmReachesTheDeviceBitExactWhateverVolumeAndEffects)
{
    std::vector<std::vector<uint8_t>> bytes;
    const auto dsf = makeDsf(0.25, bytes);
    AlsaCapture capture;
    ASSERT_TRUE(capture.ok());
    const KA_HSTREAM s = KA_DSD_StreamCreateFile(false, dsf.c_str(), 0, 0, KA_DSD_DOP, 0);
    ASSERT_NE(s, 0u);
    // Volume, balance and the equalizer band would each alter the samples and destroy the markers,
    // so a stream carrying DSD words has to pass all three by.
    KA_ChannelSetAttribute(s, KA_ATTRIB_VOL, 0.3f);
    KA_ChannelSetAttribute(s, KA_ATTRIB_PAN, -1.0f);
    const KA_HFX band = KA_ChannelSetFX(s, KA_FX_PARAMEQ, 0);
    KA_PARAMEQ eq{1000, 18, 12};
    KA_FXSetParameters(band, &eq);
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_END);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    KA_StreamFree(s);
    const auto out = capture.finishInts();
    const size_t frames = bytes[0].size() / 2;
    // The device may record more than the stream played, so only the stream's own frames are
    // compared.
    ASSERT_GE(out.size(), frames * 2);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c) {
            const uint32_t expected = (f % 2 ? 0xFAu : 0x05u) << 16 | bytes[c][f * 2] << 8 | bytes[c][f * 2 + 1];
            // The captured integers hold the 24-bit word in their upper bits. The cast to unsigned
            // comes before the shift so that no sign bits are drawn in: 0xFA699600 becomes
            // 0xFA6996.
            ASSERT_EQ(static_cast<uint32_t>(out[f * 2 + c]) >> 8, expected) << f << " " << c;
        }
}
