// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FontConfigWarmUp.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace kavio::test {
namespace {

// The font configuration read ahead is the process-wide one: once joined,
// fontconfig holds the system's fonts and Qt lists them.
TEST(FontConfigWarmUpTest, JoinedItLeavesTheSystemFontsLoadedForQt)
{
    FontConfigWarmUp warmUp;
    ASSERT_TRUE(warmUp.join());
    EXPECT_TRUE(warmUp.join()) << "a second join answers the same";
    FcConfig* config = FcConfigGetCurrent();
    ASSERT_NE(config, nullptr);
    FcFontSet* system = FcConfigGetFonts(config, FcSetSystem);
    ASSERT_NE(system, nullptr);
    EXPECT_GT(system->nfont, 0);
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

// A launch that hands its files over ends without joining: the read it
// started is waited for, never left running while the program exits.
TEST(FontConfigWarmUpTest, OnesNeverJoinedAreWaitedForWhenDestroyed)
{
    for (int i = 0; i < 8; ++i) {
        auto warmUp = std::make_unique<FontConfigWarmUp>();
        warmUp.reset();
    }
    FontConfigWarmUp last;
    EXPECT_TRUE(last.join());
}

} // namespace
} // namespace kavio::test
