// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistShuffleOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace kavio::test {
namespace {

bool isPermutation(const std::vector<int>& order, size_t count)
{
    std::vector<int> identity(count);
    std::iota(identity.begin(), identity.end(), 0);
    return order.size() == count && std::is_permutation(order.begin(), order.end(), identity.begin());
}

TEST(PlaylistShuffleOrder, PrepareTakesASpareOfTheListsSizeInsteadOfShufflingAgain)
{
    struct Case {
        const char* name;
        size_t spare; // entries of the spare kept (0: none)
        size_t count; // entries of the list when the order is prepared
        int first;
        bool taken;
    };
    for (const Case& c : {Case{"a spare of the list's size", 1000, 1000, 617, true},
                          Case{"its first entry already in front", 1, 1, 0, true},
                          Case{"a spare of another size", 999, 1000, 5, false}, Case{"no spare", 0, 1000, 5, false}}) {
        PlaylistShuffleOrder order;
        const std::vector<int> spare = PlaylistShuffleOrder::permutation(c.spare);
        ASSERT_TRUE(isPermutation(spare, c.spare)) << c.name;
        if (c.spare > 0)
            order.keepSpare(spare);
        order.prepare(c.count, c.first);
        ASSERT_TRUE(isPermutation(order.order(), c.count)) << c.name;
        EXPECT_EQ(order.order().front(), c.first) << c.name;
        EXPECT_EQ(order.cursor(), 0) << c.name;
        if (c.taken) {
            // The spare with `first` exchanged to the front, nothing else moved.
            std::vector<int> expected = spare;
            std::iter_swap(expected.begin(), std::find(expected.begin(), expected.end(), c.first));
            EXPECT_EQ(order.order(), expected) << c.name;
            EXPECT_EQ(order.spareSize(), 0u) << c.name << ": used once";
        } else {
            EXPECT_EQ(order.spareSize(), c.spare) << c.name << ": kept";
        }
        order.reset();
        EXPECT_TRUE(order.empty()) << c.name;
        EXPECT_EQ(order.spareSize(), 0u) << c.name << ": a reset drops the spare";
    }
}

TEST(PlaylistShuffleOrder, PrepareKeepsAnOrderThatExistsAndNeedsAFirstEntry)
{
    PlaylistShuffleOrder order;
    order.prepare(10, std::nullopt);
    EXPECT_TRUE(order.empty()) << "no first entry, no order";
    order.prepare(10, 3);
    const std::vector<int> made = order.order();
    order.keepSpare(PlaylistShuffleOrder::permutation(10));
    order.prepare(10, 7);
    EXPECT_EQ(order.order(), made) << "an order already there stays";
    EXPECT_EQ(order.spareSize(), 10u);
}

} // namespace
} // namespace kavio::test
