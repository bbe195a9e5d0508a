// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressLimit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace kavio {

// The text rules every playlist format shares: pure functions over bytes and
// text, so they can be table-tested and fuzzed apart from the formats.
// Thread-safe (no state).
class PlaylistText {
public:
    // Strict UTF-8: nullopt when the bytes are not valid UTF-8. A leading
    // byte-order mark is skipped.
    static std::optional<QString> decodeUtf8(const QByteArray& bytes);

    // What decodeText made of a file's bytes.
    struct DecodedText {
        QString text;
        // Lines that were no valid UTF-8 and were read as Windows-1252.
        int windows1252Lines = 0;
        // Lines longer than kMaxLineBytes, left out (an empty line stands
        // in their place).
        int droppedLines = 0;
    };
    // The longest line a playlist may hold; no real path, URL or title
    // comes near it. The longest address the player takes in, so every
    // entry of the queue reads back from its saved file.
    static constexpr qsizetype kMaxLineBytes = AddressLimit::maxBytes;
    // Playlist text as files in the wild hold it: a leading byte-order mark
    // is skipped, then each line (cut at the bytes 0x0A-0x0D) is read as
    // UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise, so one line
    // written on another system never costs the file. Lines over
    // kMaxLineBytes are left out. Never fails.
    static DecodedText decodeText(QByteArrayView bytes);
    // Lines of a local playlist that climb above the root: a line whose
    // leading "." and ".." segments climb more often than the playlist's
    // folder has segments (`folderDepth`) names the same file as the line
    // with that run replaced by one "/" (a ".." above the root stays at the
    // root), and is rewritten so, in place, before the bytes are decoded: a
    // list of absurdly deep climbs costs no more memory than its names.
    // Leading blanks stay. Returns how many lines were rewritten.
    static qsizetype collapseClimbsAboveRoot(QByteArray& bytes, int folderDepth);
    // How many segments the folder of the local file `path` has ("/" 0).
    static int folderDepth(const QString& path);

    // A sentence for the log about what decodeText had to do with a file's
    // lines; empty when every line was UTF-8 and none too long.
    static QString decodingNotice(const DecodedText& decoded);

    // U+000A to U+000D, U+0085, U+2028, U+2029. Inline: the readers ask it
    // of every character of a file.
    static bool isLineBreak(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
    // The Unicode space separators, the tab and the line breaks.
    static bool isBlankOrLineBreak(char16_t c);

    static QStringView trimmed(QStringView text);

    // The text cut at every line break, untrimmed, empty pieces kept.
    static QList<QStringView> rawLines(QStringView text);
    // The lines trimmed at both ends, empty ones passed over.
    static QList<QStringView> trimmedLines(QStringView text);

    // The text with every line break turned into a blank, so a title written
    // into a line-based file can never start a line of its own.
    static QString singleLine(const QString& text);

    // A name that needs "./" in front so that it reads back as a relative
    // path: one that begins with "#" (a comment) or whose first segment holds
    // a ":" (a URL scheme).
    static bool needsDotSlash(const QString& relative);

    // How a local entry's path is written into a playlist file that lives in
    // `destinationFolder`: whole when `absolutePaths` is set, else relative
    // to the folder (whole when no relative path can be made); a name that
    // would read back as a comment or a URL gets "./" in front.
    static QString writtenLocalPath(const QString& path, const QString& destinationFolder, bool absolutePaths);

    // A format's display name: the text of `key` in the main string table,
    // or `fallback` while the table has none.
    static QString describe(const QString& key, const QString& fallback);

    // The file URL of a local playlist, used as the base of relative names.
    static QString absoluteFilePath(const QString& path);

    // A name read as a URL reference as it stands (percent escapes decoded,
    // characters a URL may not hold taken literally) and resolved against
    // the local file `basePath`: the resulting path, nullopt when no URL
    // results or the path is empty.
    static std::optional<QString> resolveLiteralReference(const QString& reference, const QString& basePath);

    // Whether a playlist line begins with a URL scheme ("file:", "mms:"): a
    // letter, then letters, digits, "+", "-" or ".", then ":", two
    // characters at least before the ":" (a single letter is a drive name).
    static bool hasUrlScheme(QStringView line);
    // Whether the line is a file: URL (any case).
    static bool isFileUrl(QStringView line);
    // The local path a file: URL names, percent escapes decoded; nullopt
    // when it is no valid URL, names another host than "localhost", or its
    // path is empty, not absolute or holds a NUL.
    static std::optional<QString> fileUrlPath(QStringView url);

    // The largest local playlist file read; larger ones are refused whole.
    static constexpr qint64 kMaxLocalFileBytes = 256LL * 1024 * 1024;

    // Reads a local regular file (RegularFile::open, at most
    // kMaxLocalFileBytes) and hands `stretch` its bytes a megabyte or so at
    // a time, each stretch ending before a line break byte (0x0A-0x0D) so the
    // next starts with it: every line is whole in one stretch, and only the
    // first starts at the file's start. False from `stretch` stops the read.
    // False with `error` set when the file can't be read or is too large
    // (the stretches handed over by then stand).
    static bool readRegularFileInStretches(const QString& path, QString& error,
                                           const std::function<bool(QByteArrayView)>& stretch);
    // Reads a local regular file whole (RegularFile::read, at most
    // kMaxLocalFileBytes). On failure returns nullopt and sets `error` to a
    // readable description.
    static std::optional<QByteArray> readRegularFile(const QString& path, QString& error);

    // The file's bytes (see readRegularFile) as strict UTF-8 text (see
    // decodeUtf8); nullopt with `error` set when either step fails.
    static std::optional<QString> readUtf8File(const QString& path, QString& error);
    // decodeUtf8 with a readable `error` when the bytes are no UTF-8.
    static std::optional<QString> decodeUtf8(const QByteArray& bytes, QString& error);

    // The folder that holds the file `destination`.
    static QString folderOf(const QString& destination);

    // Replaces `path` atomically with `bytes` (written beside it, then moved
    // into place). On failure returns false, sets `error`, and leaves the old
    // file untouched.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString& error);
};

} // namespace kavio
