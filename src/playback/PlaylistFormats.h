// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kavio {

// Every playlist format the program knows, in one list: the play queue reads
// and saves through it, the open and save panels, drops and the desktop
// entry's MIME list are made from it. A new format is a PlaylistFormat
// subclass in a file of its own and one line in PlaylistFormats.cpp.
// Lookups take the first format that matches, in list order; no extension
// or MIME type belongs to two formats. Thread-safe: the list is made once,
// on first use, and never changes.
class PlaylistFormats {
public:
    using List = std::vector<std::shared_ptr<const PlaylistFormat>>;

    // The formats in their order (M3U, CUE, PLS).
    static const List& all();

    // The format of files with the extension `extension` (without the dot,
    // any case), or null.
    static const PlaylistFormat* forExtension(const QString& extension);
    // The format of the MIME type `mimeType` (any case), or null.
    static const PlaylistFormat* forMimeType(const QString& mimeType);
    // The format that saves files with the extension `extension`, or null.
    static const PlaylistFormat* saverForExtension(const QString& extension);

    // Every format's extensions (lowercase, without the dot), in list order.
    static QStringList extensions();
    // Every format's MIME types, in list order.
    static QStringList mimeTypes();
};

} // namespace kavio
