// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"
#include "settings/PlaylistRowOptions.h"

#include <QString>

#include <optional>
#include <vector>

namespace kavio {

// The text a play-queue entry is shown by: in the playlist's rows, the title
// displays, the search panel, the HTML export and the #EXTINF titles of saved
// playlists (those always by the default template). Made from a template in
// which %artist%, %title%, %album%, %track% (the track number), %length%
// (m:ss) and %file% (the file name without its extension) stand for the
// entry's fields (an absent one for nothing) and %% for a percent sign; any
// other text stays as it is.
//
// Which text an entry gets:
// - an entry with neither artist nor title: the file name without its
//   extension once its tags were read, none before (the caller shows the
//   path);
// - a title given whole, with no artist (a playlist file's, a stream's),
//   until the tags are read: that title as it is;
// - otherwise the template (a result of only blanks gives the file name).
//   The text before the first field and after the last goes with that
//   field, the text between two fields only between two that have text:
//   what is missing leaves no separator behind.
// So the default "%artist% - %title%" shows "Artist - Title", "Title" for a
// file tagged with a title only and "Artist" for one with an artist only.
// Pure; any thread.
class PlaylistTitleFormat {
public:
    explicit PlaylistTitleFormat(const QString& format = PlaylistRowOptions::defaultTitleFormat);

    // The default template's formatter.
    static const PlaylistTitleFormat& standard();

    const QString& format() const { return format_; }
    std::optional<QString> text(const PlaylistItem& item) const;
    // The same, or the entry's path when it has no text yet.
    QString textOrPath(const PlaylistItem& item) const;

private:
    enum class Field { literal, artist, title, album, track, length, file };
    struct Piece {
        Field field = Field::literal;
        QString text;
    };

    static QString fieldText(Field field, const PlaylistItem& item);

    QString format_;
    std::vector<Piece> pieces_;
};

} // namespace kavio
