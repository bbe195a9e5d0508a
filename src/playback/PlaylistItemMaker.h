// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"
#include "playback/PlaylistItem.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kavio {

class Logger;

// The entries that a fill's paths stand for: an audio file of a supported
// extension is one entry, a folder is walked for its audio files (depth
// first, each folder's entries in the order of the sort by file name
// (PlaylistSortKeys::ofName), hidden entries skipped,
// symbolic links followed only to regular files; a CUE sheet puts in its
// tracks where it comes and leaves out the files it cuts, other playlist
// files are skipped), a playlist file is read by its format
// (PlaylistFormats), a stream address is one entry. Reads the file system
// and the playlist files; holds no entries of the queue.
//
// Threads: setSupportedExtensions() before the first fill, under the queue's
// barrier; the rest from any thread (the queue's fill blocks).
class PlaylistItemMaker {
public:
    // The audio file extensions accepted (compared lowercase).
    void setSupportedExtensions(const QStringList& extensions);
    bool isSupported(const QString& lowercaseExtension) const
    {
        return supportedExtensions_.contains(lowercaseExtension);
    }

    // The entries that `paths` stand for (files, folders, playlists, stream
    // addresses), in the order of the paths.
    std::vector<PlaylistItem> makeItems(const QStringList& paths) const;
    // The same, giving up (with no entries) once `cancelled` answers true.
    std::vector<PlaylistItem> makeItems(const QStringList& paths, const std::function<bool()>& cancelled) const;
    // The same entries handed to `parts` a part at a time as they are found
    // (a long playlist while it is still being parsed, a folder while it is
    // being listed), so a fill puts the first ones in before the last are
    // found. Entries are held back while a folder still to come could drop
    // the whole call: a folder that can't be listed drops every entry.
    void makeItems(const QStringList& paths, const std::function<bool()>& cancelled,
                   const PlaylistFormat::Parts& parts) const;

    // Entries found are handed to `parts` in parts of at least this many.
    static constexpr size_t partSize = 256;

private:
    // The supported audio files below a folder; false when it can't be listed.
    // `handOver`, when given, is called whenever `out` holds a part's worth;
    // false from it stops the listing.
    bool collectFolder(const QString& folder, std::vector<PlaylistItem>& out, const std::function<bool()>& cancelled,
                       const std::function<bool()>& handOver = {}) const;

    QSet<QString> supportedExtensions_;
    static const Logger logger_;
};

} // namespace kavio
