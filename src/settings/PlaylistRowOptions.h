// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// How the play queue's entries are shown, as the user set it (the Playlist
// preferences tab): the rows of the playlist window and the title displays
// take it as one value from the host (CoreApiService::playlistRowOptions).
// The settings file keeps each field under its own key (CommonConfig).
struct PlaylistRowOptions {
    // The template an entry's text is made from (PlaylistTitleFormat).
    static inline const QString defaultTitleFormat = QStringLiteral("%artist% - %title%");

    int textSize = 12; // pixels, 0 and up
    bool numbers = true; // each row starts with its number
    bool zeroPadNumbers = false; // numbers padded with zeros to the widest one
    bool skinFont = false; // the skin's font instead of fontName
    QString fontName = QStringLiteral("Arial");
    QString titleFormat = defaultTitleFormat;

    bool operator==(const PlaylistRowOptions&) const = default;
};

} // namespace kavio
