// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagTestSupport.h"

#include "support/TestEnvironment.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace kavio {
namespace {

using test::AudioFixtures;

// Random damage to real files, with a fixed seed and a fixed number of
// rounds: every read and save must come back (no crash, no hang) and keep
// the path.
TEST(TagFuzz, DamagedFilesOfEveryFormat)
{
    const char* sources[] = {"tagged.flac",    "tagged-v24.mp3", "cover-jpeg.m4a",    "tagged.ogg",
                             "cover-png.opus", "tagged.wma",     "cover-jpeg.aiff",   "tagged.wav",
                             "cover-jpeg.dsf", "cover-png.dff",  "geob-then-apic.mp3"};
    const auto dir = test::makeTempDir("fuzz");
    std::mt19937 rng(20240611);
    TagLibWrapper wrapper;
    int rounds = 0;
    for (const char* source : sources) {
        const auto original = AudioFixtures::readBytes(AudioFixtures::path(source));
        const auto file = dir / (std::string("damaged-") + source);
        for (int i = 0; i < 30; ++i, ++rounds) {
            std::vector<std::uint8_t> bytes = original;
            // Most damage goes to the headers and tags at the front.
            const std::size_t span = std::min<std::size_t>(bytes.size(), rng() % 2 ? 4096 : bytes.size());
            const int hits = 1 + static_cast<int>(rng() % 24);
            for (int h = 0; h < hits; ++h) {
                const std::size_t at = rng() % span;
                switch (rng() % 3) {
                case 0:
                    bytes[at] = static_cast<std::uint8_t>(rng());
                    break;
                case 1:
                    bytes[at] = 0xFF;
                    break;
                default:
                    bytes[at] = 0;
                    break;
                }
            }
            if (rng() % 4 == 0)
                bytes.resize(rng() % bytes.size());
            {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
            SCOPED_TRACE(std::string(source) + " round " + std::to_string(i));
            const QString path = test::qpath(file);
            EXPECT_EQ(wrapper.getShortItemInfo(path).path, path);
            TagLibItem item = wrapper.getItemInfo(path);
            EXPECT_EQ(item.path, path);
            if (i % 5 == 0) {
                item.title = QStringLiteral("after damage");
                wrapper.saveItem(item); // may fail; must not crash
                EXPECT_EQ(wrapper.getItemInfo(path).path, path);
            }
        }
    }
    EXPECT_EQ(rounds, 330);
}

} // namespace
} // namespace kavio
