// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace kavio {

// Lets other parts (chiefly the media library) replace or extend the play
// queue without knowing the queue's type.
//
// Threads: any thread; the queue work they start runs on the queue's own
// thread, and a following play request sees its result. Nothing fails.
class CoreApiPlaylistServices {
public:
    virtual ~CoreApiPlaylistServices() = default;

    // The queue's formats, in the order M3U, CUE, PLS.
    virtual const std::vector<std::shared_ptr<const PlaylistFormat>>& playlistFormats() const = 0;
    // Stops and frees the current stream, clears the queue, adds `paths`
    // (folders and playlist files expanded) and makes the first entry
    // active. Starts nothing.
    virtual void replace(const QStringList& paths) = 0;
    // Appends `paths`; changes neither the active entry nor playback.
    virtual void add(const QStringList& paths) = 0;
};

} // namespace kavio
