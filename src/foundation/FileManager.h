// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavio {

// The program's per-user folders and the case-insensitive file search that
// finds the files of an extracted skin. Stateless; any thread.
//
//   application folder  $XDG_DATA_HOME/Kavio (mode 0700): config, equalizer,
//                       playlist.m3u, the media library
//   skins folder        <application folder>/Skins
//   temporary folder    the private temporary folder ($XDG_RUNTIME_DIR/Kavio,
//                       else <tmp>/Kavio-<uid>): the extracted skin, exports
class FileManager {
public:
    // The user's data folder ($XDG_DATA_HOME, else ~/.local/share).
    static QString applicationSupportURL();
    static QString applicationFolder();
    static QString temporaryFolder();
    static QString skinsFolder();

    // Makes sure the application, temporary and skins folders exist, in
    // that order; an existing folder counts as success. Throws FileError at
    // the first failure (earlier folders stay), also when the temporary
    // folder is refused (a symbolic link, not a folder, another user's).
    static void createAppFolders();

    // Empties the temporary folder, then runs createAppFolders; a missing
    // temporary folder is simply made again. Throws FileError when the
    // folder is refused or can't be removed or made; nothing is removed
    // from a refused folder.
    static void clearTemporaryFolder();
    // Removes the temporary folder and what the run put in it (the
    // unpacked skin, the HTML export), at the end of a run. Throws
    // FileError when it is refused or can't be removed.
    static void removeTemporaryFolder();

    // The first regular file below `folder`, at any depth, whose name equals
    // `name` ignoring case (after NFC normalisation, so precomposed and
    // decomposed accents match). The walk is depth-first, each folder's
    // entries in UTF-8 byte order and right after the folder; hidden
    // entries (a leading ".") are skipped and symbolic links are neither
    // returned nor followed. Unreadable folders are passed over; a missing
    // folder gives none. Never throws.
    static std::optional<QString> findFile(const QString& folder, const QString& name);
};

} // namespace kavio
