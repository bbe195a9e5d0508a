// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/log/Logger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using kavio::Logger;

TEST(Logger, FillsPlaceholdersInOrder)
{
    struct Case {
        std::string format;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Code:%d, %@", "Code:41, bad format"}, {"100%% sure %@", "100% sure 41"}, {"%@ %@ %@", "41 bad format (null)"},
        {"no placeholders", "no placeholders"}, {"trailing %", "trailing %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Logger::format(c.format, {41, "bad format"}), c.expected) << c.format;
}

TEST(Logger, OutsideTextIsNeverAFormat)
{
    // A placeholder inside an argument stays as it is.
    EXPECT_EQ(Logger::format("Can't read: %@", {std::string("%@ %d %s")}), "Can't read: %@ %d %s");
}

TEST(Logger, RedactsUrls)
{
    EXPECT_EQ(Logger::redactUrl("http://user:secret@radio.example:8000/live?token=abc#x"),
              "http://radio.example:8000/live");
    EXPECT_EQ(Logger::redactUrl("https://host/a@b/c"), "https://host/a@b/c");
    EXPECT_EQ(Logger::redactUrl("/local/path.mp3"), "/local/path.mp3");
}

TEST(Logger, DeliversToSinkWithCategoryAndLevel)
{
    kavio::test::LogCapture capture;
    Logger log("ConfigManager");
    log.error("Can't read config: %@. Restore default", {"broken"});
    log.debug("done");
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].category, "ConfigManager");
    EXPECT_EQ(entries[0].level, Logger::Level::Error);
    EXPECT_EQ(entries[0].message, "Can't read config: broken. Restore default");
    EXPECT_EQ(entries[1].level, Logger::Level::Debug);
}
