// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistFormatSaveable.h"

#include <QByteArray>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace kavio {

class Logger;

// M3U and M3U8 playlists ("#EXTM3U", "#EXTINF:", "#EXTOFFSET:"), also the
// format of the autosaved queue. A remote address is downloaded.
class PlaylistM3U : public PlaylistFormatSaveable {
public:
    PlaylistM3U();

    const QStringList& fileExtensions() const override { return fileExtensions_; }
    const QStringList& mimeTypes() const override { return mimeTypes_; }
    QString description() const override;
    std::vector<PlaylistItem> read(const QString& path) const override;
    std::vector<PlaylistItem> parseText(QStringView text, const QString& path) const override;
    void readInParts(const QString& path, const Parts& parts) const override;
    bool save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths,
              QString* error = nullptr) const override;

    // The entries of M3U text. `base` is where the playlist lives: the path
    // of a local file, or, with `remote` set, the address it was downloaded
    // from; relative lines resolve against it. Entries of a downloaded
    // playlist are http(s) addresses only.
    static std::vector<PlaylistItem> parse(QStringView text, const QString& base, bool remote);
    // The same entries handed to `parts` a part at a time as the lines are
    // read.
    static void parse(QStringView text, const QString& base, bool remote, const Parts& parts);

    // The text of an M3U file for `items` written into `destinationFolder`.
    static QString render(const std::vector<PlaylistItem>& items, const QString& destinationFolder, bool absolutePaths);

private:
    // What the parse carries from one stretch of lines to the next.
    struct Lines {
        QUrl baseUrl;
        bool remote = false;
        std::optional<QString> title;
        std::optional<int64_t> duration;
        std::optional<int64_t> offset;
        bool expected = false; // the room was hinted
        // Lines left that could name an entry, when counted before the parse.
        std::optional<size_t> namedLeft;
        // file: URLs that named no local file, logged at the end.
        qsizetype refusedFileUrls = 0;
    };
    static QUrl baseUrl(const QString& base, bool remote);
    // Parses a stretch of whole lines; `last` for the final one. False when
    // `parts` stopped the read.
    static bool parseLines(QStringView text, Lines& lines, const Parts& parts, bool last);
    // An "#EXTINF:" line's length and title kept for the next entry; false
    // when the line is no EXTINF line.
    static bool readExtinf(QStringView line, Lines& lines);
    // The entry a name line stands for with the values pending, if any.
    static std::optional<PlaylistItem> entryOf(QStringView line, Lines& lines);
    // Tells `parts` once, before the first part, how many entries are still
    // to come after `found` were made from the first `readTo` characters.
    static void hintRoom(QStringView text, qsizetype readTo, size_t found, Lines& lines, const Parts& parts);
    // The lines from `from` on that could name an entry (not comments).
    static size_t namedLinesFrom(QStringView text, qsizetype from);
    // The decoded text of the playlist at `path` (downloaded when it is an
    // address) and the base its relative lines resolve against; false
    // (logged) when it can't be read.
    bool readText(const QString& path, QString& text, QString& base, bool& remote) const;
    // Logs how many lines of the local playlist at `path` climbed above the
    // root and were read from it (nothing when none did).
    void logClimbs(const QString& path, qsizetype rewritten) const;

    QStringList fileExtensions_;
    QStringList mimeTypes_;
    static const Logger logger_;
};

} // namespace kavio
