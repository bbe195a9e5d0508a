// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kavio;
using namespace kavio::test;

// Random damage to real files: every open either fails with a code or
// decodes to its end; nothing crashes or hangs. Fixed seed and rounds.
TEST(AudioDamagedFiles, RandomMutationsOpenOrFailCleanly)
{
    AudioSession session;
    const std::vector<std::filesystem::path> files = {
        AudioFixtures::lavfi("m.mp3", "sine=frequency=440:duration=1", "-c:a libmp3lame -b:a 96k"),
        AudioFixtures::lavfi("m.flac", "sine=frequency=440:duration=1", "-c:a flac"),
        AudioFixtures::lavfi("m.ogg", "sine=frequency=440:duration=1", "-c:a libvorbis"),
        AudioFixtures::lavfi("m.m4a", "sine=frequency=440:duration=1", "-c:a aac"),
        AudioFixtures::lavfi("m.wav", "sine=frequency=440:duration=1", "-c:a pcm_s16le"),
    };
    // One generator serves all files and rounds, so the damage depends on the order of the draws:
    // adding a file or another call to rng() changes what the later rounds do.
    std::mt19937 rng(20261219);
    int opened = 0, refused = 0;
    for (const auto& path : files) {
        const auto original = readFile(path);
        for (int round = 0; round < 30; ++round) {
            auto bytes = original;
            const int edits = 1 + static_cast<int>(rng() % 40);
            for (int e = 0; e < edits; ++e) {
                // The position is drawn from the current size, which an earlier edit may have cut.
                // The size stays at least 1, so the modulo does not divide by zero.
                const size_t at = rng() % bytes.size();
                switch (rng() % 3) {
                case 0:
                    bytes[at] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    // Cuts the file at the position; position 0 keeps one byte.
                    bytes.resize(std::max<size_t>(1, at));
                    break;
                default:
                    // Overwrites up to 64 bytes, stopping at the end of the data when fewer are
                    // left.
                    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 64)), 0xFF);
                }
            }
            const KA_HSTREAM d = KA_StreamCreateFile(true, bytes.data(), 0, bytes.size(),
                                                     KA_SAMPLE_FLOAT | KA_STREAM_DECODE);
            if (!d) {
                const int code = KA_ErrorGetCode();
                // Damaged data may be refused for its format or for holding no audio. Another code
                // here would mean that the failure was reported as something else.
                EXPECT_TRUE(code == KA_ERROR_FILEFORM || code == KA_ERROR_NOTAUDIO) << code;
                ++refused;
                continue;
            }
            ++opened;
            std::vector<float> buf(8192);
            uint64_t total = 0;
            // The guard bounds the loop even if the decoder keeps returning data.
            for (int guard = 0; guard < 10000; ++guard) {
                const uint32_t got = KA_ChannelGetData(d, buf.data(), static_cast<uint32_t>(buf.size() * 4));
                if (got == static_cast<uint32_t>(-1) || got == 0)
                    break;
                for (size_t i = 0; i < got / 4; ++i)
                    ASSERT_TRUE(std::isfinite(buf[i]));
                total += got;
            }
            // The limit is 100 seconds of stereo floats at 48000 Hz, 38400000 bytes, for a source
            // of one second. The guard alone would let through 10000 reads of 32768 bytes, so a
            // decoder that does not end is caught here.
            EXPECT_LT(total, 100u * 48000 * 8) << "decoding ends";
            KA_StreamFree(d);
        }
    }
    // Both outcomes have to occur, otherwise the rounds would have tested just one of the two
    // paths.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}
