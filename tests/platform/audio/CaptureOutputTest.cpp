// SPDX-License-Identifier: GPL-3.0-or-later
// The capture output ("capture:PATH"): what the output thread writes, kept
// in a WAV file of the format the output took, compared with the source
// sample for sample.
#include "AudioTestKit.h"
#include "DsfWriter.h"
#include "fixtures/audio/WavReader.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace kavio;
using namespace kavio::test;

// Plays one source through the capture output once for each row of the table, then reads the WAV
// back and checks its header and its samples. The expected values are the library's own float
// decode of the source, multiplied by the scale of the format under test.
TEST(CaptureOutput, KeepsWhatItIsGivenInTheFormatItWasOpenedAt)
{
    // 16-bit samples of two different tones: every format holds them exactly.
    const auto source = AudioFixtures::lavfi(
        "capture-src.wav", "aevalsrc=0.6*sin(2*PI*440*t)|0.3*sin(2*PI*1000*t):s=96000:d=0.4", "-c:a pcm_s16le");
    // bits is the container of a sample in the file and validBits the part of it in use. They
    // differ for KA_FORMAT_S24, where 24 bits sit in a 32-bit container.
    struct Case {
        uint32_t format;
        uint32_t channels;
        int bits;
        int validBits;
        bool isFloat;
        double scale; // the integer of a sample of value 1.0
    };
    // The scale is two to the power of the valid bits minus one, so a sample of 0.5 is 16384 in 16
    // bits and 4194304 in 24. The last row opens four channels for a stereo source, to show what
    // the extra two receive.
    const Case cases[] = {
        {KA_FORMAT_S16, 2, 16, 16, false, 32768.0},   {KA_FORMAT_S24_3, 2, 24, 24, false, 8388608.0},
        {KA_FORMAT_S24, 2, 32, 24, false, 8388608.0}, {KA_FORMAT_S32, 2, 32, 32, false, 2147483648.0},
        {KA_FORMAT_FLOAT, 2, 32, 32, true, 1.0},      {KA_FORMAT_S16, 4, 16, 16, false, 32768.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.channels));
        const auto file = makeTempDir("capture") / "out.wav";
        std::vector<float> expected;
        {
            // The session lives in a scope of its own, so it has ended before the file is read
            // below.
            CaptureSession capture(file, 96000);
            ASSERT_TRUE(capture.ok);
            expected = decodedFloats(source);
            ASSERT_TRUE(KA_SetOutputFormat(0, c.channels, c.format));
            playToTheEnd(source);
            KA_INFO info{};
            ASSERT_TRUE(KA_GetInfo(&info));
            EXPECT_EQ(info.format, c.format) << "the output says which format it took";
            EXPECT_EQ(info.speakers, c.channels);
            EXPECT_EQ(info.freq, 96000u);
        }
        const WavFile wav = WavFile::read(file);
        ASSERT_TRUE(wav.ok) << wav.error;
        EXPECT_EQ(wav.rate, 96000u);
        EXPECT_EQ(wav.channels, static_cast<int>(c.channels));
        EXPECT_EQ(wav.bits, c.bits);
        EXPECT_EQ(wav.validBits, c.validBits);
        EXPECT_EQ(wav.isFloat, c.isFloat);
        // The decoded floats are interleaved stereo, so half their count is the number of frames:
        // 0.4 s at 96000 Hz is 38400.
        const int64_t frames = static_cast<int64_t>(expected.size() / 2);
        ASSERT_EQ(frames, 38400);
        // The last block is filled up with silence, nothing else is added.
        ASSERT_GE(wav.frames(), frames);
        // The silence that fills the last block has to stay under 16384 frames, so a longer tail
        // fails here.
        EXPECT_LT(wav.frames(), frames + 16384);
        for (int64_t f = 0; f < wav.frames(); ++f)
            for (int ch = 0; ch < wav.channels; ++ch) {
                // The file is indexed with its own channel count and the source with two. Frame
                // 10, channel 1 of the four-channel file is sample 41, while the source has it at
                // 21.
                const size_t i = static_cast<size_t>(f * wav.channels + ch);
                // Silence is expected in two places: past the last source frame, and in channels 2
                // and 3 of the four-channel case. The comparison can be exact because a 16-bit
                // sample is a multiple of 1/32768 and the scales are powers of two, so the product
                // loses nothing.
                const double want = f < frames && ch < 2 ? expected[static_cast<size_t>(f * 2 + ch)] * c.scale : 0.0;
                const double got = c.isFloat ? static_cast<double>(wav.floats[i]) : wav.ints[i];
                ASSERT_EQ(got, want) << "frame " << f << " channel " << ch;
            }
    }
}

// Changes the rate in the middle of a session and follows the file names: the first format takes
// the name asked for, the second gets a number before the extension. It then checks that a later
// session starts the numbering over.
TEST(CaptureOutput, EachFormatOfOneSessionGetsAFileAndAnUnwrittenOutputLeavesNone)
{
    const auto dir = makeTempDir("capture-files");
    const auto at44 = AudioFixtures::lavfi("capture-44.wav", "sine=frequency=440:duration=0.2:sample_rate=44100",
                                           "-c:a pcm_s16le");
    const auto at48 = AudioFixtures::lavfi("capture-48.wav", "sine=frequency=440:duration=0.3:sample_rate=48000",
                                           "-c:a pcm_s16le");
    {
        CaptureSession capture(dir / "take.wav");
        ASSERT_TRUE(capture.ok);
        EXPECT_FALSE(std::filesystem::exists(dir / "take.wav")) << "nothing written yet";
        playToTheEnd(at44);
        // Reinitialising inside the running session changes the output to 48000 Hz. One WAV file
        // has one rate, so what follows goes to take.2.wav.
        ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 48000, KA_DEVICE_REINIT));
        playToTheEnd(at48);
    }
    const WavFile first = WavFile::read(dir / "take.wav");
    const WavFile second = WavFile::read(dir / "take.2.wav");
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.rate, 44100u);
    EXPECT_EQ(second.rate, 48000u);
    // 0.2 s at 44100 Hz is 8820 frames and 0.3 s at 48000 Hz is 14400. These are lower bounds,
    // since silence may fill up the last block.
    EXPECT_GE(first.frames(), 8820);
    EXPECT_GE(second.frames(), 14400);
    EXPECT_FALSE(std::filesystem::exists(dir / "take.wav.part"));
    // A new session starts at the name itself again.
    {
        CaptureSession capture(dir / "take.wav", 48000);
        ASSERT_TRUE(capture.ok);
        playToTheEnd(at48);
    }
    EXPECT_EQ(WavFile::read(dir / "take.wav").rate, 48000u);
    // Had the numbering gone on from the session before, the new take would be here.
    EXPECT_FALSE(std::filesystem::exists(dir / "take.3.wav"));
    // Initialised and freed without playing: no file.
    {
        CaptureSession capture(dir / "silent.wav");
        ASSERT_TRUE(capture.ok);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "silent.wav"));
}

// Covers both ways of asking for a capture that cannot be opened. As the default device,
// initialising still succeeds, on the "none" driver and with a reason that names the capture;
// asked for by number, it fails with KA_ERROR_DRIVER.
TEST(CaptureOutput, ANameThatIsNoFileIsRefusedAndTheOutputFallsBackToNoSound)
{
    const auto dir = makeTempDir("capture-refused");
    for (const std::string& target : {dir.string(), std::string()}) {
        SCOPED_TRACE(target);
        ::setenv("KAVIO_AUDIO_DEVICE", ("capture:" + target).c_str(), 1);
        ASSERT_TRUE(KA_Init(KA_DEVICE_DEFAULT, 44100, 0));
        EXPECT_EQ(driverInUse(), "none");
        EXPECT_NE(KA_NoSoundReason().find("capture:"), std::string::npos) << KA_NoSoundReason();
        // The fallback output is freed first, so the request by number below starts without a
        // device.
        KA_Free();
        // Asked for by number, it fails instead.
        EXPECT_FALSE(KA_Init(deviceNumberOf("capture"), 44100, 0));
        EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_DRIVER);
    }
    ::setenv("KAVIO_AUDIO_DEVICE", "none", 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << "left as it was";
}

// Plays a DSF file as DSD over PCM and rebuilds each expected 24-bit word from the DSD bytes that
// writeDsf hands back. A change of volume, dither or rounding on the way would break the equality.
TEST(CaptureOutput, DsdOverPcmWordsReachTheFileBitExact)
{
    const auto dsf = makeTempDir("capture-dsd") / "tone.dsf";
    std::vector<std::vector<uint8_t>> bytes;
    writeDsf(dsf, 2822400, 0.1, 1000.0, &bytes);
    const auto file = makeTempDir("capture-dop") / "dop.wav";
    {
        CaptureSession capture(file);
        ASSERT_TRUE(capture.ok);
        playToTheEnd(KA_DSD_StreamCreateFile(false, dsf.c_str(), 0, 0, KA_DSD_DOP, 0));
    }
    const WavFile wav = WavFile::read(file);
    ASSERT_TRUE(wav.ok) << wav.error;
    // A PCM frame carries 16 DSD bits per channel, so 2822400 Hz becomes 176400 Hz.
    EXPECT_EQ(wav.rate, 2822400u / 16);
    EXPECT_EQ(wav.bits, 32);
    // Each channel uses up two DSD bytes per frame. The capture may be longer, and what follows
    // these frames is not compared.
    const size_t frames = bytes[0].size() / 2;
    ASSERT_GE(static_cast<size_t>(wav.frames()), frames);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c) {
            // The marker byte alternates between 0x05 on even frames and 0xFA on odd ones, above
            // two data bytes with the earlier one higher. Bytes 0x12 and 0x34 in frame 0 give
            // 0x051234.
            const uint32_t expected = (f % 2 ? 0xFAu : 0x05u) << 16 | bytes[c][f * 2] << 8 | bytes[c][f * 2 + 1];
            // The 24-bit word sits in the upper part of the 32-bit sample. The cast to unsigned
            // comes before the shift because 0xFA sets the sign bit, and a signed shift would
            // bring ones in from the top.
            ASSERT_EQ(static_cast<uint32_t>(wav.ints[f * 2 + c]) >> 8, expected) << f << " " << c;
        }
}
