// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {

// One entry of the play queue. A plain value: every read hands out a copy,
// so changing a copy never changes the queue. `path` is an absolute local
// path or an internet stream URL (see isRemoteURL).
struct PlaylistItem {
    std::optional<QString> title; // absent until the tags or a playlist file give it
    QString path; // never empty for an entry made by the queue
    bool selected = false; // selected in the playlist window
    bool active = false; // the playing or next-to-play entry
    std::optional<int64_t> beginOffset; // seconds into the file where playback starts
    std::optional<int64_t> duration; // whole seconds

    PlaylistItem() = default;
    explicit PlaylistItem(QString p)
        : path(std::move(p))
    {
    }
};

} // namespace kavio
