// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace kavio {

// A playlist file format: what it reads, and what it can do besides. The
// play queue and the dialogs ask these questions instead of knowing the
// formats; PlaylistFormats lists every one.
// Called on the play queue's dispatch queue (read, save) and on the main
// thread (the descriptions). Formats hold no mutable state, so one instance
// serves every thread.
class PlaylistFormat {
public:
    virtual ~PlaylistFormat() = default;

    // The extensions handled: lowercase, without the dot, preferred first.
    virtual const QStringList& fileExtensions() const = 0;

    // The MIME types of the format's files, preferred first.
    virtual const QStringList& mimeTypes() const = 0;

    // The format's display name, in the language of the string table.
    virtual QString description() const = 0;

    // The entries the file at `path` stands for, in file order. Never fails:
    // every problem is logged at error level and gives an empty list (or
    // skips one entry, as the format says).
    virtual std::vector<PlaylistItem> read(const QString& path) const = 0;

    // The entries of the format's text as read from the local file `path`,
    // against which relative entries resolve: the pure reader read() uses,
    // with no disk or network. Never fails, as read().
    virtual std::vector<PlaylistItem> parseText(QStringView text, const QString& path) const = 0;

    // Where readInParts() hands a file's entries, a part at a time.
    struct Parts {
        // How many entries are still to come, as far as the reader can tell
        // before it makes them (called at most once, before the first part;
        // may be empty).
        std::function<void(size_t)> expect;
        // Takes a part (moving its entries out); false stops the read.
        std::function<bool(std::vector<PlaylistItem>&)> take;
    };
    // The same entries as read(), handed to `parts` in file order while the
    // file is still being read, so a caller can use the first ones before
    // the last are made. The default reads the whole file first.
    virtual void readInParts(const QString& path, const Parts& parts) const;

    // What an http(s) address of a file of the format becomes in the queue.
    enum class RemoteAddress {
        // read() is handed the address and its entries go in.
        read,
        // The address goes in as one stream; the audio engine resolves the
        // playlist itself when it plays it.
        stream,
    };
    virtual RemoteAddress remoteAddress() const { return RemoteAddress::read; }

    // Whether a folder walk reads the format's files and puts in their
    // entries instead of the audio files they name (CUE sheets); other
    // playlist files in a folder are passed over.
    virtual bool readInFolders() const { return false; }

    // Whether save() writes the format; the save panel offers only these.
    virtual bool canSave() const { return false; }

    // Writes `items` to the file at `destination`, replacing it atomically.
    // When `absolutePaths` is false, local paths are written relative to the
    // folder that holds the destination. Never fails: a problem is logged and
    // the previous file stays as it was. A format that can't save logs an
    // error and writes nothing.
    virtual void save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths) const;
};

} // namespace kavio
