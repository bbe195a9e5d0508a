// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/Playlist.h"
#include "playback/PlaylistItem.h"

#include <QByteArray>

namespace kavio {

class TextCollator;

// The keys the play queue's sorts compare: bytes whose bytewise order is the
// order of the sort. Texts are the collator's sort keys (an absent text
// counts as empty, so it comes first); numbers come after "none" in value
// order; the track number's key is the album's key, then the number. Pure;
// the collator is the caller's (not thread-safe).
class PlaylistSortKeys {
public:
    static QByteArray of(Playlist::SortKey key, const PlaylistItem& item, const TextCollator& collator);
};

} // namespace kavio
