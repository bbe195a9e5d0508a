// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"

namespace kavio {

// The base of a playlist format the play queue can also write.
// Called on the play queue's dispatch queue.
class PlaylistFormatSaveable : public PlaylistFormat {
public:
    bool canSave() const final { return true; }
    bool save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths,
              QString* error = nullptr) const override = 0;
};

} // namespace kavio
