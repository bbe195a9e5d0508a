// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPlaylistItem.h"
#include "medialibrary/MLPlaylistName.h"

#include <vector>

namespace kavio {

// Who receives the playlists and playlist entries the playlist manager reads
// (the library controller). Main thread.
class MLPlaylistManagerDelegate {
public:
    virtual ~MLPlaylistManagerDelegate() = default;

    // Every library playlist, in creation order.
    virtual void playlistsLoaded(const std::vector<MLPlaylistName>& playlists) = 0;
    // The entries of the current playlist, in position order.
    virtual void playlistItemsLoaded(const std::vector<MLPlaylistItem>& items) = 0;
};

} // namespace kavio
