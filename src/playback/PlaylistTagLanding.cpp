// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistTagLanding.h"

#include "foundation/UrlUtil.h"
#include "playback/PlaylistEntries.h"

#include <algorithm>
#include <iterator>

namespace kavio {

bool PlaylistTagLanding::land(std::vector<Result> results)
{
    std::lock_guard lock(mutex_);
    landed_ += static_cast<int>(results.size());
    if (waiting_.empty())
        waiting_ = std::move(results);
    else
        waiting_.insert(waiting_.end(), std::make_move_iterator(results.begin()),
                        std::make_move_iterator(results.end()));
    const bool queueApply = !applyQueued_;
    applyQueued_ = true;
    return queueApply;
}

std::vector<PlaylistTagLanding::Result> PlaylistTagLanding::take(size_t max, bool& more)
{
    std::vector<Result> batch;
    std::lock_guard lock(mutex_);
    if (waiting_.size() <= max) {
        batch.swap(waiting_);
    } else {
        batch.assign(std::make_move_iterator(waiting_.begin()),
                     std::make_move_iterator(waiting_.begin() + static_cast<std::ptrdiff_t>(max)));
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(max));
    }
    more = !waiting_.empty();
    applyQueued_ = more;
    return batch;
}

bool PlaylistTagLanding::needsRead(const PlaylistItem& item)
{
    if (item.tags != PlaylistItem::Tags::pending || isRemoteURL(item.path))
        return false;
    if (item.beginOffset)
        return (!item.title && !item.artist) || !item.duration;
    return true;
}

bool PlaylistTagLanding::apply(PlaylistEntries& entries, const Result& result)
{
    // A late result must not land on an entry that an edit has put there
    // since the read started.
    if (!entries.contains(result.index))
        return false;
    const auto index = static_cast<size_t>(result.index);
    if (!entries.hasPath(index, result.path))
        return false;
    bool changed = false;
    entries.modify(index, [&](PlaylistItem& item) {
        if (!result.replace && item.tags != PlaylistItem::Tags::pending)
            return;
        // A track that runs to the end of its file gets the rest of the
        // file's length.
        const auto trackLength = [&] {
            if (!item.duration && result.length) {
                item.duration = std::max<int64_t>(0, *result.length - *item.beginOffset);
                changed = true;
            }
        };
        const bool named = item.title || item.artist;
        if (item.beginOffset && named) {
            // A sheet's track keeps the sheet's performer and title.
            trackLength();
            item.tags = PlaylistItem::Tags::kept;
            return;
        }
        if (!result.readable) {
            // What a playlist file gave stays; an entry with nothing shows
            // its file name from now on.
            item.tags = PlaylistItem::Tags::kept;
            changed = !named;
            return;
        }
        // Tags that name neither artist nor title leave a title a playlist
        // file gave (the file's length, album and number still come in).
        const bool keepTitle = named && !result.title && !result.artist;
        if (!keepTitle) {
            item.title = result.title;
            item.artist = result.artist;
        }
        item.album = result.album;
        item.trackNumber = result.trackNumber;
        if (item.beginOffset)
            trackLength();
        else
            item.duration = result.length;
        item.tags = keepTitle ? PlaylistItem::Tags::kept : PlaylistItem::Tags::read;
        changed = true;
    });
    return changed;
}

} // namespace kavio
