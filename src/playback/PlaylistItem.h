// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {

// One entry of the play queue. A plain value: every read hands out a copy,
// so changing a copy never changes the queue. `path` is an absolute local
// path or an internet stream URL (see isRemoteURL).
//
// The entry keeps what is known of its track field by field; the text a
// window shows is made where it is shown (PlaylistTitleFormat). Until the
// file's tags are read, `title` holds what a playlist file or a stream gave
// (an #EXTINF or PLS title, a stream's live title, shown as it is) and
// `artist`, `title` what a CUE sheet gave (PERFORMER, TITLE); the tags, once
// read, replace them, except where the file can't be read or its tags name
// neither artist nor title.
struct PlaylistItem {
    // How far the file's tags have come into the entry.
    enum class Tags : std::uint8_t {
        pending, // not read yet (streams stay so)
        read, // the fields are the tags' (a file without tags has none)
        kept, // read, and the entry kept the title it was given (the file
              // can't be read or its tags name no artist nor title, or a CUE
              // sheet's track took only its length)
    };

    std::optional<QString> title; // absent until the tags or a playlist file give it
    QString path; // never empty for an entry made by the queue
    bool selected = false; // selected in the playlist window
    bool active = false; // the playing or next-to-play entry
    std::optional<int64_t> beginOffset; // seconds into the file where playback starts
    std::optional<int64_t> duration; // whole seconds
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<int> trackNumber; // 1 and up
    Tags tags = Tags::pending;

    PlaylistItem() = default;
    explicit PlaylistItem(QString p)
        : path(std::move(p))
    {
    }
};

} // namespace kavio
