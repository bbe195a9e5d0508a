// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/TextCollator.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace kavio {
namespace {

// The stamp tells collators apart by what their keys depend on, and asking
// for it (or for what needs no rules) leaves ICU's collation unopened; the
// first key or non-ASCII search text opens it.
TEST(TextCollator, StampNeedsNoCollationAndTellsTheOrdersApart)
{
    struct Case {
        const char* locale;
        bool numbers;
    };
    const Case distinct[] = {{"en_US", false}, {"nb_NO", false}, {"", false}, {"en_US", true}, {"nb_NO", true}};
    std::set<QString> stamps;
    for (const Case& c : distinct) {
        SCOPED_TRACE(testing::Message() << c.locale << (c.numbers ? " +numbers" : ""));
        const TextCollator collator(c.locale, c.numbers);
        EXPECT_FALSE(collator.stamp().isEmpty());
        EXPECT_EQ(collator.stamp(), TextCollator(c.locale, c.numbers).stamp());
        EXPECT_TRUE(stamps.insert(collator.stamp()).second) << collator.stamp().toStdString();
        EXPECT_EQ(collator.searchText(QStringLiteral("Plain ASCII 12")), QStringLiteral("plain ascii 12"));
        EXPECT_TRUE(collator.sortKey(QString()).isEmpty());
        EXPECT_FALSE(collator.isOpen());
        // A copy of one never opened stays unopened and makes the same keys.
        const auto clone = collator.clone();
        ASSERT_TRUE(clone);
        EXPECT_FALSE(clone->isOpen());
        EXPECT_EQ(clone->stamp(), collator.stamp());
    }
    // "C" and "POSIX" name the root order, as the empty locale does.
    EXPECT_EQ(TextCollator("C").stamp(), TextCollator("").stamp());
    EXPECT_EQ(TextCollator("POSIX").stamp(), TextCollator("").stamp());

    const std::function<void(const TextCollator&)> opens[] = {
        [](const TextCollator& c) { c.sortKey(QStringLiteral("a")); },
        [](const TextCollator& c) {
            std::string key;
            c.appendSortKey(QStringLiteral("a"), key);
        },
        [](const TextCollator& c) { c.searchText(QString::fromUtf8("\xC3\xA9t\xC3\xA9")); },
        [](const TextCollator& c) { c.identity(); },
    };
    for (std::size_t i = 0; i < std::size(opens); ++i) {
        SCOPED_TRACE(i);
        const TextCollator collator("nb_NO");
        opens[i](collator);
        EXPECT_TRUE(collator.isOpen());
        // Opened late, it orders as one opened early: "Ø" after "Z" in Norwegian.
        EXPECT_LT(collator.sortKey(QStringLiteral("Zebra")), collator.sortKey(QString::fromUtf8("\xC3\x98ya")));
        EXPECT_EQ(collator.searchText(QString::fromUtf8("\xC3\x89T\xC3\x89")), QStringLiteral("ete"));
        const auto clone = collator.clone();
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->identity(), collator.identity());
        EXPECT_EQ(clone->stamp(), collator.stamp());
    }
}

} // namespace
} // namespace kavio
