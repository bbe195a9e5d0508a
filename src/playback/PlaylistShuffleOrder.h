// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace kavio {

// The play queue's shuffled order: a permutation of the entry indexes as
// they were when it was made, the active entry first, and the cursor on the
// entry that the last shuffled step made active. Edits that move entries
// leave it as it is (it may then name indexes that no longer exist or now
// hold other entries; the active-index write takes those as 0). A plain
// value guarded by the queue's lock, like the entries.
class PlaylistShuffleOrder {
public:
    bool empty() const { return order_.empty(); }
    // The order and the cursor (-1 without an order).
    const std::vector<int>& order() const { return order_; }
    int cursor() const { return cursor_; }

    // Makes a new order of `count` indexes with `first` in front, unless an
    // order exists already; nothing without a first entry. A spare of
    // `count` indexes (keepSpare()) is taken for it, so no shuffle of the
    // whole list runs here.
    void prepare(size_t count, std::optional<int> first);
    // Keeps a permutation made beforehand (permutation(), outside the lock)
    // for the next prepare() of as many entries; reset() drops it.
    void keepSpare(std::vector<int> permutation);
    size_t spareSize() const { return spare_.size(); }
    // Takes an order made beforehand (shuffled(), outside the lock); the
    // cursor goes to its front.
    void adopt(std::vector<int> order);
    // No order, cursor -1.
    void reset();

    // The entry a step forward or back makes active, moving the cursor; at
    // an end it wraps around only when `repeating`. None without an order.
    std::optional<int> step(bool forward, bool repeating);
    // The entry `steps` forward steps would make active, the cursor left
    // where it is.
    std::optional<int> ahead(int steps, bool repeating) const;

    // The indexes 0 to count - 1 in a uniformly random order (the system's
    // secure generator), `first` exchanged to the front.
    static std::vector<int> shuffled(size_t count, int first);
    // The same without a front entry.
    static std::vector<int> permutation(size_t count);

private:
    // `first` exchanged to the front of a uniformly random permutation: the
    // rest stays uniform.
    static void bringToFront(std::vector<int>& order, int first);

    std::vector<int> order_;
    std::vector<int> spare_;
    int cursor_ = -1;
};

} // namespace kavio
