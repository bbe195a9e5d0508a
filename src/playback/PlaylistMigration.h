// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace kavio {

class Logger;

class PlaylistManager;

// Earlier versions kept the play queue as a JSON array in
// "KaVio.autosaved" in the application folder. At launch, before the
// queue is restored from "playlist.m3u", the old file (when there is one)
// is turned into queue entries and deleted, so the conversion happens
// once.
//
// Threads: the main thread at launch, before anything else uses the queue.
// Nothing throws: every failure (no file, a file that doesn't decode, one
// that can't be deleted) logs "Can't migrate old playlist: %@" and gives no
// result; the old file is then left as it was.
class PlaylistMigration {
public:
    // No old queue file comes near this; a bigger one is not read.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

    // Thrown by decode() with the reason.
    class DecodeError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The old file in the program's application folder.
    PlaylistMigration();
    // The old file in `applicationFolder` instead.
    explicit PlaylistMigration(QString applicationFolder);

    QString oldPlaylistPath() const; // "KaVio.autosaved"

    // The old file's entries, in order, once it was read, decoded and
    // deleted (possibly none); no result otherwise.
    std::optional<std::vector<PlaylistItem>> migrate() const;

    // The launch step: migrates the old file and, when that gave a result,
    // appends the entries to `queue` and answers true; then the queue is
    // not to be filled from "playlist.m3u" at this launch. False: nothing
    // was migrated and the queue is untouched.
    bool migrateInto(PlaylistManager& queue) const;

    // The entries of an old file's text. Pure; any thread. The text is a
    // JSON array of objects with "title" (string), "beginOffset" and
    // "duration" (integers, seconds), "saveable" and "isNowPlaying"
    // (booleans), all required, and the optional strings "url",
    // "streamName" and "artist"; other keys are ignored. An entry without
    // "url" is dropped. A file URL gives its local path (escapes decoded),
    // an http(s) address is kept whole (a stream stays playable), any other
    // URL gives its decoded path. A "beginOffset" of 0 means none. Throws
    // DecodeError on anything else, so a file is taken whole or not at all.
    static std::vector<PlaylistItem> decode(const QByteArray& bytes);

private:
    QString folder_;
    static const Logger logger_;
};

} // namespace kavio
