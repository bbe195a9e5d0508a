// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistShuffleOrder.h"

#include "playback/SecureRandom.h"

#include <algorithm>

namespace kavio {

// Keeps a shuffled order of entry indexes and a cursor that walks it. prepare() fills the order
// once, from a spare of the right size or a fresh shuffle, with the starting entry in front; until
// reset() further calls change nothing. step() moves the cursor, while ahead() only looks. A
// cursor of -1 means there is no order.
void PlaylistShuffleOrder::prepare(size_t count, std::optional<int> first)
{
    if (!order_.empty() || !first)
        return;
    if (count > 0 && spare_.size() == count) {
        std::vector<int> order = std::move(spare_);
        spare_ = {};
        // The spare was shuffled without knowing the starting entry, so that is swapped in now.
        bringToFront(order, *first);
        adopt(std::move(order));
        return;
    }
    adopt(shuffled(count, *first));
}

void PlaylistShuffleOrder::keepSpare(std::vector<int> permutation) { spare_ = std::move(permutation); }

void PlaylistShuffleOrder::adopt(std::vector<int> order)
{
    order_ = std::move(order);
    cursor_ = order_.empty() ? -1 : 0;
}

void PlaylistShuffleOrder::reset()
{
    cursor_ = -1;
    order_.clear();
    spare_ = {};
}

std::optional<int> PlaylistShuffleOrder::step(bool forward, bool repeating)
{
    if (cursor_ == -1)
        return std::nullopt;
    const int last = static_cast<int>(order_.size()) - 1;
    if (forward ? cursor_ < last : cursor_ > 0) {
        cursor_ += forward ? 1 : -1;
        return order_[static_cast<size_t>(cursor_)];
    }
    if (!repeating)
        return std::nullopt;
    // When repeating, the same order is walked again from its other end, without a new shuffle.
    cursor_ = forward ? 0 : last;
    return order_[static_cast<size_t>(cursor_)];
}

std::optional<int> PlaylistShuffleOrder::ahead(int steps, bool repeating) const
{
    if (cursor_ == -1 || steps < 1)
        return std::nullopt;
    // Forward steps go down the order and, repeating, from its end to its front.
    const auto count = static_cast<int64_t>(order_.size());
    // Added as 64-bit so a large step count can't overflow. With 5 entries, cursor 3 and 4 steps,
    // 7 % 5 gives position 2.
    int64_t at = cursor_ + static_cast<int64_t>(steps);
    if (at >= count && !repeating)
        return std::nullopt;
    return order_[static_cast<size_t>(at % count)];
}

std::vector<int> PlaylistShuffleOrder::shuffled(size_t count, int first)
{
    std::vector<int> order = permutation(count);
    bringToFront(order, first);
    return order;
}

std::vector<int> PlaylistShuffleOrder::permutation(size_t count)
{
    std::vector<int> order(count);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    SecureRandom().shuffle(order);
    return order;
}

void PlaylistShuffleOrder::bringToFront(std::vector<int>& order, int first)
{
    std::iter_swap(order.begin(), std::find(order.begin(), order.end(), first));
}

} // namespace kavio
