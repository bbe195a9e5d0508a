// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistTagLanding.h"

#include "foundation/UrlUtil.h"
#include "playback/PlaylistEntries.h"

#include <QFileInfo>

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

std::vector<PlaylistTagLanding::Result> PlaylistTagLanding::take()
{
    std::vector<Result> batch;
    std::lock_guard lock(mutex_);
    batch.swap(waiting_);
    applyQueued_ = false;
    return batch;
}

bool PlaylistTagLanding::needsRead(const PlaylistItem& item)
{
    return !isRemoteURL(item.path) && (!item.title || (item.beginOffset && !item.duration));
}

std::vector<PlaylistTagLanding::Request> PlaylistTagLanding::requests(const PlaylistEntries& entries, size_t from,
                                                                      size_t to)
{
    std::vector<Request> requests;
    entries.forEach(from, to, [&](size_t i, const PlaylistItem& item) {
        if (needsRead(item))
            requests.push_back({static_cast<int>(i), item.path});
    });
    return requests;
}

bool PlaylistTagLanding::apply(PlaylistEntries& entries, const Result& result)
{
    // A late result must not land on an entry that an edit has put there
    // since the read started.
    if (!entries.contains(result.index))
        return false;
    const auto index = static_cast<size_t>(result.index);
    if (entries.path(index) != result.path)
        return false;
    bool landed = false;
    entries.modify(index, [&](PlaylistItem& item) {
        // A title written since the read was asked for (a stream's, the
        // user's) stays, unless the read was asked for whatever the entry
        // held.
        if (!result.replace && item.title && !item.beginOffset)
            return;
        landed = true;
        if (item.beginOffset) {
            // A sheet's track: its own title stays, and a track that runs to
            // the end of its file gets the rest of the file's length.
            if (!item.title)
                item.title = displayTitle(result.artist, result.title, item.path);
            if (!item.duration && result.length)
                item.duration = std::max<int64_t>(0, *result.length - *item.beginOffset);
        } else {
            item.title = displayTitle(result.artist, result.title, item.path);
            item.duration = result.length;
        }
    });
    return landed;
}

QString PlaylistTagLanding::displayTitle(const std::optional<QString>& artist, const std::optional<QString>& title,
                                         const QString& path)
{
    if (!artist && !title)
        return QFileInfo(lastPathComponent(path)).completeBaseName();
    return artist.value_or(QString()) + QStringLiteral(" - ") + title.value_or(QString());
}

} // namespace kavio
