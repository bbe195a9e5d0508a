// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"

#include <cstdint>
#include <optional>

namespace kavio {

// What the windows and the desktop's media controls show of the play queue,
// read in one step: the size, the active entry, the selection's size and the
// total time.
struct PlaylistSummary {
    int count = 0;
    std::optional<int> activeIndex;
    std::optional<PlaylistItem> activeItem; // a copy of the active entry
    int selectedCount = 0;
    std::optional<int64_t> selectedDuration; // of the selected entries that have one
    std::optional<int64_t> totalDuration; // absent for an empty list
    int unreadCount = 0; // entries whose tags are still to be read
};

} // namespace kavio
