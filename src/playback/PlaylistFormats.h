// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kavio {

// Every playlist format the program knows, in one list: the play queue reads
// and saves through it, the open and save panels, drops, the desktop's media
// controls (MPRIS), the audio library's stream playlists and, at build
// time, the desktop entry, the software-centre description, the manual page
// and the shell completion are made from it. A new format is a
// PlaylistFormat subclass in a file of its own and one line in
// PlaylistFormats.cpp.
// Lookups take the first format that matches, in list order; no extension
// or MIME type belongs to two formats. Thread-safe: a list, once read, never
// changes (add() publishes a new one beside it).
class PlaylistFormats {
public:
    using List = std::vector<std::shared_ptr<const PlaylistFormat>>;

    // The formats in their order (M3U, CUE, PLS, then those added).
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

    // A format added after the built-in ones for as long as this lives (a
    // test's format); its objects read the list as it is when they ask.
    class Added {
    public:
        Added(Added&& other) noexcept;
        Added& operator=(Added&&) = delete;
        ~Added();

    private:
        friend class PlaylistFormats;
        explicit Added(const PlaylistFormat* format);
        const PlaylistFormat* format_;
    };
    // Adds `format` at the end of the list. Throws std::invalid_argument
    // when one of its extensions or MIME types already has a format. A list
    // read before stays as it was (and keeps its formats alive).
    [[nodiscard]] static Added add(std::shared_ptr<const PlaylistFormat> format);
};

} // namespace kavio
