// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavio {

// Turns the paths a user picks into lists of files for the media library.
// Walks are depth-first, each folder's entries in UTF-8 byte order right
// after the folder; hidden entries are skipped and symbolic links inside a
// walk are never followed. A path the user picked is taken as what it
// points to. Any thread; never throws (unreadable parts are passed over).
class FilesUtil {
public:
    // `path` alone when it is not a folder (or does not exist); otherwise
    // every entry below it, folders included.
    static QStringList filesIn(const QString& path);

    // The regular files of filesIn() of each path (relative paths taken
    // from the current folder), in order; when `extensions` is not empty
    // only those whose lowercased extension is one of them (so the list
    // must hold lower-case extensions).
    static QStringList expandPaths(const QStringList& paths, const QStringList& extensions);

    // The number of entries, files and folders, hidden ones too, at any
    // depth below each path, summed; a file or missing path counts 0.
    static int countItems(const QStringList& paths);
};

} // namespace kavio
