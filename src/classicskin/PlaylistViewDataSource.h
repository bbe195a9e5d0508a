// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"

#include <optional>

namespace kavio {

// What the playlist list shows. Called on the main thread, synchronously,
// while the list paints and handles input; it must not fail: an index
// outside the queue gives no item and "not selected".
class PlaylistViewDataSource {
public:
    virtual ~PlaylistViewDataSource() = default;
    virtual std::optional<PlaylistItem> item(int index) const = 0;
    virtual bool isItemSelected(int index) const = 0;
    virtual std::optional<int> firstSelectedIndex() const = 0;
    virtual int count() const = 0;
    virtual std::optional<int> activeIndex() const = 0;
};

} // namespace kavio
