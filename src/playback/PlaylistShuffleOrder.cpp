// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistShuffleOrder.h"

#include "playback/SecureRandom.h"

#include <algorithm>

namespace kavio {

void PlaylistShuffleOrder::prepare(size_t count, std::optional<int> first)
{
    if (!order_.empty() || !first)
        return;
    adopt(shuffled(count, *first));
}

void PlaylistShuffleOrder::adopt(std::vector<int> order)
{
    order_ = std::move(order);
    cursor_ = order_.empty() ? -1 : 0;
}

void PlaylistShuffleOrder::reset()
{
    cursor_ = -1;
    order_.clear();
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
    cursor_ = forward ? 0 : last;
    return order_[static_cast<size_t>(cursor_)];
}

std::vector<int> PlaylistShuffleOrder::shuffled(size_t count, int first)
{
    std::vector<int> order(count);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    SecureRandom().shuffle(order);
    std::iter_swap(order.begin(), std::find(order.begin(), order.end(), first));
    return order;
}

} // namespace kavio
