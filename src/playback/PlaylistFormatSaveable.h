#pragma once

#include "playback/PlaylistFormat.h"

namespace kavio {

// A playlist format the play queue can also write.
// Called on the play queue's dispatch queue.
class PlaylistFormatSaveable : public PlaylistFormat {
public:
    // Writes `items` to the file at `destination`, replacing it atomically.
    // When `absolutePaths` is false, local paths are written relative to the
    // folder that holds the destination. Never fails: a problem is logged and
    // the previous file stays as it was.
    virtual void save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths) const = 0;
};

} // namespace kavio
