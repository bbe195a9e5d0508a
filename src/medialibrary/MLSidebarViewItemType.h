// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

namespace kavio {

// What a row of the library sidebar stands for. Sections carry their
// identifying text ("LOCALLIBRARY", "PLAYLISTS", "BOOKMARKS"), playlists
// their id and name; the other kinds carry nothing.
struct MLSidebarViewItemType {
    enum class Kind {
        section,
        playlist,
        localMedia,
        audio,
        internetRadio,
        recentlyPlayed,
        recentlyAdded,
        recentlyModified,
        mostPlayed,
        topRated,
        bookmarks,
    };

    Kind kind = Kind::audio;
    QString sectionId;
    std::int64_t playlistId = 0;
    QString playlistName;

    static MLSidebarViewItemType of(Kind kind) { return {kind, {}, 0, {}}; }
    static MLSidebarViewItemType section(const QString& id) { return {Kind::section, id, 0, {}}; }
    static MLSidebarViewItemType playlist(std::int64_t id, const QString& name)
    {
        return {Kind::playlist, {}, id, name};
    }

    bool operator==(const MLSidebarViewItemType&) const = default;
};

} // namespace kavio
