// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"
#include "playback/PlaylistText.h"

#include <QStringView>

#include <stdexcept>

namespace kavio {

class Logger;

// CUE sheets (read only): each TRACK becomes an entry of its FILE with the
// track's PERFORMER as artist, its TITLE as title, its number and the
// sheet's own TITLE as album, starting at its INDEX 01 time and lasting
// until the next track's start. A track before any usable FILE or an
// INDEX 01 time that is not three numbers empties the whole sheet; a time
// outside 0 to kMaxSeconds is left out (logged), and its track plays its
// whole file. A sheet gives at most kMaxTracks tracks and a TITLE or
// PERFORMER (its lines joined) at most kMaxFieldLength characters; the rest
// is left out, logged.
class PlaylistCUE : public PlaylistFormat {
public:
    // The error that ends a reading.
    class CueParserError : public std::runtime_error {
    public:
        enum class Kind { invalidFileFormat = 0, invalidTimeFormat = 1 };
        explicit CueParserError(Kind kind);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    // The format numbers a sheet's tracks with two digits; sheets beyond
    // that format still read, up to this many.
    static constexpr size_t kMaxTracks = 10000;
    // The longest field text, as long as the longest line of any playlist.
    static constexpr qsizetype kMaxFieldLength = PlaylistText::kMaxLineBytes;
    // The latest start time taken: ten thousand hours, longer than any
    // recording, and far inside what a length in microseconds can hold.
    static constexpr int64_t kMaxSeconds = int64_t{10000} * 3600;

    PlaylistCUE();

    const QStringList& fileExtensions() const override { return fileExtensions_; }
    const QStringList& mimeTypes() const override { return mimeTypes_; }
    QString description() const override;
    std::vector<PlaylistItem> read(const QString& path) const override;
    std::vector<PlaylistItem> parseText(QStringView text, const QString& path) const override;
    void readInParts(const QString& path, const Parts& parts) const override;
    // A sheet in an added folder stands for its tracks, not the file it cuts.
    bool readInFolders() const override { return true; }

    // The entries of a sheet read from the local file `sheetPath`, against
    // which FILE names resolve. Throws CueParserError.
    static std::vector<PlaylistItem> parse(QStringView text, const QString& sheetPath);

    // A CUE time "mm:ss:ff" (75 frames to the second) in whole seconds.
    // Throws CueParserError(invalidTimeFormat) unless it is three numbers
    // joined by ":" within the range the sheet's arithmetic can hold.
    static int64_t parseCueTime(QStringView text);

private:
    // The lengths of tracks read (each lasts until the next one starts).
    static void setLengths(std::vector<PlaylistItem>& items);

    QStringList fileExtensions_;
    QStringList mimeTypes_;
    static const Logger logger_;
};

} // namespace kavio
