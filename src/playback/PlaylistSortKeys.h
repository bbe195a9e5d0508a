// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/Playlist.h"
#include "playback/PlaylistItem.h"

#include <QByteArray>
#include <QStringView>

#include <memory>
#include <vector>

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
    // The key of a file's name, as the sort by file name compares it (an
    // added folder's files go in in this order too).
    static QByteArray ofName(QStringView name, const TextCollator& collator);
    // The indexes of `keys` in the keys' ascending bytewise order, equal
    // keys in their order (a stable sort).
    static std::vector<size_t> ascending(const std::vector<QByteArray>& keys);
    // The order of the queue's texts: the environment's locale, letters of
    // either case side by side, numbers by value.
    static std::unique_ptr<TextCollator> collator();
};

} // namespace kavio
