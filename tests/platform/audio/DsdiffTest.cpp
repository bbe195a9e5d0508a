// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "fixtures/audio/DsdWriter.h"
#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kavio;
using namespace kavio::test;

// DSDIFF files (made by the fixture kit's writer) take the same two ways
// as DSF: PCM conversion and DSD over PCM with the bytes in time order.
TEST(AudioDsdiff, PlaysAsPcmAndAsDsdOverPcm)
{
    AudioSession session;
    // Only the duration is set. The checks below rely on the recipe's defaults being a 1 kHz tone
    // at 2822400 Hz in two channels.
    DsdWriter::Recipe recipe;
    recipe.seconds = 0.25;
    const auto bytes = DsdWriter::dff(recipe);
    const auto file = writeFile("tone.dff", bytes);
    const size_t perChannel = DsdWriter::bytesPerChannel(recipe);
    // Modulates the same recipe again to get the expected DSD bytes without parsing the file that
    // was written.
    const auto bits = DsdWriter::modulate(recipe, perChannel, false);

    const KA_HSTREAM pcm = KA_StreamCreateFile(false, file.c_str(), 0, 0, KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
    ASSERT_NE(pcm, 0u) << KA_ErrorGetCode();
    KA_CHANNELINFO info{};
    KA_ChannelGetInfo(pcm, &info);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_DSD_PCM);
    EXPECT_EQ(info.freq, 44100u);
    // Skips the start of the conversion before the spectrum is measured, as the tone is steady
    // only after it.
    std::vector<float> skip(4096 * 2);
    KA_ChannelGetData(pcm, skip.data(), static_cast<uint32_t>(skip.size() * 4));
    float fft[512];
    ASSERT_EQ(KA_ChannelGetData(pcm, fft, KA_DATA_FFT1024), 2048u);
    const int peak = static_cast<int>(std::max_element(fft, fft + 512) - fft);
    // 1000 Hz falls at bin 23.2 of a 1024-point transform at 44100 Hz, hence the tolerance of one
    // bin.
    EXPECT_NEAR(peak, 1000.0 * 1024 / 44100, 1.0);
    KA_StreamFree(pcm);

    const KA_HSTREAM dop = KA_DSD_StreamCreateFile(false, file.c_str(), 0, 0, KA_DSD_DOP | KA_STREAM_DECODE, 0);
    ASSERT_NE(dop, 0u) << KA_ErrorGetCode();
    KA_ChannelGetInfo(dop, &info);
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_DSD);
    EXPECT_EQ(info.freq, 2822400u / 16);
    // Two DSD bytes make one frame. The buffer has exactly that many frames, so the read must fill
    // it completely.
    const size_t frames = perChannel / 2;
    std::vector<float> words(frames * 2);
    ASSERT_EQ(KA_ChannelGetData(dop, words.data(), static_cast<uint32_t>(words.size() * 4)), words.size() * 4);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c) {
            const uint32_t word = static_cast<uint32_t>(std::lrint(words[f * 2 + c] * 8388608.0f)) & 0xFFFFFF;
            // The index leaves out the channel because both channels are compared with the same
            // modulated bytes. Frame 3 takes bytes 6 and 7 under the marker 0xFA.
            const uint32_t expected = (f % 2 ? 0xFAu : 0x05u) << 16 | bits[f * 2] << 8 | bits[f * 2 + 1];
            ASSERT_EQ(word, expected) << f << " " << c;
        }
    KA_StreamFree(dop);
}
