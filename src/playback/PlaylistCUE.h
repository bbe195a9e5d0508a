// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormat.h"

#include <QStringView>

#include <stdexcept>

namespace kavio {

class Logger;

// CUE sheets (read only): each TRACK becomes an entry of its FILE with the
// track's PERFORMER as artist, its TITLE as title, its number and the
// sheet's own TITLE as album, starting at its INDEX 01 time and lasting
// until the next track's start. A track before any usable FILE or a bad
// INDEX 01 time empties the whole sheet.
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

    PlaylistCUE();

    const QStringList& fileExtensions() const override { return fileExtensions_; }
    const QStringList& mimeTypes() const override { return mimeTypes_; }
    QString description() const override;
    std::vector<PlaylistItem> read(const QString& path) const override;
    std::vector<PlaylistItem> parseText(QStringView text, const QString& path) const override;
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
    QStringList fileExtensions_;
    QStringList mimeTypes_;
    static const Logger logger_;
};

} // namespace kavio
