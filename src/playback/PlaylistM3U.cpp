// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistM3U.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include "foundation/UrlUtil.h"
#include "playback/PlaylistTitleFormat.h"
#include "playback/PlaylistDownloader.h"
#include "foundation/DecimalNumber.h"
#include "playback/PlaylistText.h"
#include "platform/AddressLimit.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace kavio {

const Logger PlaylistM3U::logger_{"PlaylistM3U"};

namespace {

constexpr QStringView extinfTag = u"#EXTINF:";
constexpr QStringView extoffsetTag = u"#EXTOFFSET:";

// The characters a local line keeps as they are; every other character is
// percent-encoded before the line is read as a URL reference, so a "%" or a
// "#" in a line is an ordinary character of the file name.
const QByteArray& pathCharacters()
{
    static const QByteArray chars = QByteArrayLiteral("-._~!$&'()*+,=:@/");
    return chars;
}

bool isPlainAbsolutePath(QStringView line)
{
    // A line that encodes, resolves and decodes to itself: an absolute path
    // without an authority and without "." or ".." segments.
    if (line.size() < 2 || line[0] != u'/' || line[1] == u'/')
        return false;
    qsizetype segmentStart = 1;
    for (qsizetype i = 1; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == u'/') {
            const QStringView segment = line.sliced(segmentStart, i - segmentStart);
            if (segment == u"." || segment == u"..")
                return false;
            segmentStart = i + 1;
        }
    }
    return true;
}

std::optional<QUrl> resolveEncodedLine(QStringView line, const QUrl& base)
{
    const QByteArray encoded = QUrl::toPercentEncoding(line.toString(), pathCharacters());
    const QUrl reference(QString::fromLatin1(encoded), QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    QUrl resolved = base.resolved(reference);
    if (!resolved.isValid())
        return std::nullopt;
    return resolved;
}

} // namespace

PlaylistM3U::PlaylistM3U()
    : fileExtensions_{QStringLiteral("m3u"), QStringLiteral("m3u8")}
    , mimeTypes_{QStringLiteral("audio/x-mpegurl"), QStringLiteral("audio/mpegurl"),
                 QStringLiteral("application/x-mpegurl"), QStringLiteral("application/vnd.apple.mpegurl")}
{
}

QString PlaylistM3U::description() const
{
    return PlaylistText::describe(QStringLiteral("playlist.format.m3u"), QStringLiteral("M3U Playlist"));
}

std::vector<PlaylistItem> PlaylistM3U::parse(QStringView text, const QString& base, bool remote)
{
    std::vector<PlaylistItem> all;
    parse(text, base, remote,
          {[&](size_t expected) { all.reserve(expected); },
           [&](std::vector<PlaylistItem>& part) {
               all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
               return true;
           }});
    return all;
}

void PlaylistM3U::parse(QStringView text, const QString& base, bool remote, const Parts& parts)
{
    Lines lines;
    lines.baseUrl = baseUrl(base, remote);
    lines.remote = remote;
    parseLines(text, lines, parts, true);
}

QUrl PlaylistM3U::baseUrl(const QString& base, bool remote)
{
    return remote ? QUrl(base, QUrl::TolerantMode) : QUrl::fromLocalFile(PlaylistText::absoluteFilePath(base));
}

size_t PlaylistM3U::namedLinesFrom(QStringView text, qsizetype from)
{
    size_t named = 0;
    bool lineStart = true;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (PlaylistText::isLineBreak(c)) {
            lineStart = true;
        } else if (lineStart) {
            named += c != u'#' ? 1 : 0;
            lineStart = false;
        }
    }
    return named;
}

void PlaylistM3U::hintRoom(QStringView text, qsizetype readTo, size_t found, Lines& lines, const Parts& parts)
{
    // The room hinted from the first part; above this many it is checked.
    constexpr size_t exactHintAbove = 65536;
    if (lines.expected || !parts.expect || readTo <= 0)
        return;
    lines.expected = true;
    if (lines.namedLeft) {
        // A file read in stretches counted its lines first.
        parts.expect(*lines.namedLeft);
        return;
    }
    // How many are still to come, told once: as many per character as the
    // first part had (a hint for the room to make).
    const double perCharacter = double(found) / double(readTo);
    const double rest = double(std::max<qsizetype>(0, text.size() - readTo));
    size_t hint = static_cast<size_t>(perCharacter * rest * 1.05) + 1;
    // A large guess is checked against the lines left that could name an
    // entry, so odd input can't make it ask for room beyond what the file
    // can fill.
    if (hint > exactHintAbove)
        hint = std::min(hint, namedLinesFrom(text, readTo));
    parts.expect(hint);
}

bool PlaylistM3U::readExtinf(QStringView line, Lines& lines)
{
    if (!line.startsWith(extinfTag))
        return false;
    const QStringView rest = line.sliced(extinfTag.size());
    qsizetype start = 0;
    while (start < rest.size() && rest[start] == u',')
        ++start;
    const qsizetype comma = rest.indexOf(u',', start);
    if (start == rest.size() || comma < 0 || comma + 1 == rest.size())
        return true; // fewer than two pieces: passed over
    const auto number = DecimalNumber::parse(rest.sliced(start, comma - start));
    if (number && *number >= 1)
        lines.duration = number;
    lines.title = PlaylistText::trimmed(rest.sliced(comma + 1)).toString();
    return true;
}

std::optional<PlaylistItem> PlaylistM3U::entryOf(QStringView line, Lines& lines)
{
    const QString lineText = line.toString();
    const auto withPending = [&](QString path) {
        PlaylistItem item(std::move(path));
        item.title = lines.title;
        item.beginOffset = lines.offset;
        item.duration = lines.duration;
        return item;
    };
    if (isRemoteURL(lineText) ||
        (!lines.remote && !PlaylistText::isFileUrl(line) && PlaylistText::hasUrlScheme(line))) {
        // A stream, taken as it stands and titled with its address.
        PlaylistItem item(lineText);
        item.title = lineText;
        return item;
    }
    if (lines.remote) {
        // A relative line of a downloaded playlist names another address
        // on that server; other schemes (file:, ...) are dropped.
        const auto resolved = resolveEncodedLine(line, lines.baseUrl);
        if (!resolved)
            return std::nullopt;
        const QString scheme = resolved->scheme();
        const QString address = resolved->toString(QUrl::FullyEncoded);
        if ((scheme != u"http" && scheme != u"https") || resolved->host().isEmpty() || !isRemoteURL(address))
            return std::nullopt;
        PlaylistItem item = withPending(address);
        item.beginOffset.reset();
        return item;
    }
    if (PlaylistText::isFileUrl(line)) {
        // A file: URL names a local file by its percent-encoded path.
        const std::optional<QString> path = PlaylistText::fileUrlPath(line);
        if (path && AddressLimit::fits(*path))
            return withPending(*path);
        ++lines.refusedFileUrls;
        return std::nullopt;
    }
    std::optional<QString> path;
    if (isPlainAbsolutePath(line)) {
        path = lineText;
    } else if (const auto resolved = resolveEncodedLine(line, lines.baseUrl)) {
        QString decoded = resolved->path(QUrl::FullyDecoded);
        if (!decoded.isEmpty())
            path = std::move(decoded);
    }
    // Resolved against the playlist's folder, a name may outgrow what the
    // saved queue keeps: it is left out here.
    if (!path || !AddressLimit::fits(*path))
        return std::nullopt;
    return withPending(std::move(*path));
}

bool PlaylistM3U::parseLines(QStringView text, Lines& lines, const Parts& parts, bool last)
{
    const qsizetype length = text.size();
    std::vector<PlaylistItem> items;
    // Entries are handed over in parts of this many, so the first ones are
    // used while the rest of a long list is still being parsed.
    constexpr size_t partSize = 256;
    const auto handOver = [&](qsizetype readTo) {
        hintRoom(text, readTo, items.size(), lines, parts);
        const bool more = items.empty() || parts.take(items);
        items.clear();
        return more;
    };

    // The lines are cut one at a time as the parse gets to them, trimmed,
    // empty ones passed over.
    for (qsizetype next = 0; next <= length;) {
        qsizetype end = next;
        while (end < length && !PlaylistText::isLineBreak(text[end].unicode()))
            ++end;
        const QStringView raw = text.sliced(next, end - next);
        if (lines.namedLeft && *lines.namedLeft > 0 && !raw.isEmpty() && raw[0] != u'#')
            --*lines.namedLeft;
        const QStringView line = PlaylistText::trimmed(raw);
        next = end + 1;
        if (line.isEmpty() || readExtinf(line, lines))
            continue;
        if (line.startsWith(extoffsetTag)) {
            lines.offset = DecimalNumber::parse(line.sliced(extoffsetTag.size()));
            continue;
        }
        if (line.startsWith(u'#'))
            continue;
        // A name holds no NUL (the system would read it cut short there).
        if (!line.contains(QChar(0))) {
            if (std::optional<PlaylistItem> item = entryOf(line, lines))
                items.push_back(std::move(*item));
        }
        lines.title.reset();
        lines.duration.reset();
        lines.offset.reset();
        if (items.size() >= partSize && !handOver(next))
            return false;
    }
    if (last && !lines.expected && parts.expect)
        parts.expect(items.size());
    if (last && lines.refusedFileUrls > 0)
        logger_.error("Reading M3U: %d file: URLs name no local file (another host, or no absolute path); left out",
                      {static_cast<int64_t>(lines.refusedFileUrls)});
    return handOver(length);
}

void PlaylistM3U::logClimbs(const QString& path, qsizetype rewritten) const
{
    if (rewritten > 0)
        logger_.info("Reading M3U %@: %d lines climb above the root folder, read from the root",
                     {path, static_cast<int64_t>(rewritten)});
}

bool PlaylistM3U::readText(const QString& path, QString& text, QString& base, bool& remote) const
{
    QString error;
    std::optional<QByteArray> bytes;
    remote = isRemoteURL(path) && QUrl(path, QUrl::TolerantMode).isValid();
    base = path;
    if (remote)
        bytes = PlaylistDownloader::download(path, error, &base);
    else
        bytes = PlaylistText::readRegularFile(path, error);
    if (!bytes) {
        logger_.error("Error reading M3U: %@", {error});
        return false;
    }
    if (!remote)
        logClimbs(path, PlaylistText::collapseClimbsAboveRoot(*bytes, PlaylistText::folderDepth(path)));
    PlaylistText::DecodedText decoded = PlaylistText::decodeText(*bytes);
    if (const QString notice = PlaylistText::decodingNotice(decoded); !notice.isEmpty())
        logger_.info("Reading M3U %@: %@", {path, notice});
    text = std::move(decoded.text);
    return true;
}

std::vector<PlaylistItem> PlaylistM3U::read(const QString& path) const
{
    QString text;
    QString base;
    bool remote = false;
    if (!readText(path, text, base, remote))
        return {};
    return parse(text, base, remote);
}

std::vector<PlaylistItem> PlaylistM3U::parseText(QStringView text, const QString& path) const
{
    return parse(text, path, false);
}

void PlaylistM3U::readInParts(const QString& path, const Parts& parts) const
{
    if (isRemoteURL(path)) {
        QString text;
        QString base;
        bool remote = false;
        if (readText(path, text, base, remote))
            parse(text, base, remote, parts);
        return;
    }
    // A local file is decoded and parsed a stretch of lines at a time, so a
    // long list never stands in memory as a whole, neither its bytes nor its
    // text.
    QString error;
    Lines lines;
    lines.baseUrl = baseUrl(path, false);
    if (parts.expect) {
        // The lines that could name an entry: the room hinted is as many
        // as are left after the first part.
        size_t named = 0;
        bool lineStart = true;
        const bool counted = PlaylistText::readRegularFileInStretches(path, error, [&](QByteArrayView bytes) {
            for (const char c : bytes) {
                if (c >= 0x0A && c <= 0x0D) {
                    lineStart = true;
                } else if (lineStart) {
                    named += c != '#' ? 1 : 0;
                    lineStart = false;
                }
            }
            return true;
        });
        if (!counted) {
            logger_.error("Error reading M3U: %@", {error});
            return;
        }
        lines.namedLeft = named;
    }
    PlaylistText::DecodedText notices;
    const int depth = PlaylistText::folderDepth(path);
    qsizetype climbing = 0;
    bool stopped = false;
    const bool read = PlaylistText::readRegularFileInStretches(path, error, [&](QByteArrayView bytes) {
        // Each stretch holds whole lines, so its climbs are rewritten as
        // those of a whole file are.
        QByteArray stretch = bytes.toByteArray();
        climbing += PlaylistText::collapseClimbsAboveRoot(stretch, depth);
        PlaylistText::DecodedText decoded = PlaylistText::decodeText(stretch);
        notices.windows1252Lines += decoded.windows1252Lines;
        notices.droppedLines += decoded.droppedLines;
        stopped = !parseLines(decoded.text, lines, parts, false);
        return !stopped;
    });
    if (!read)
        logger_.error("Error reading M3U: %@", {error});
    else if (!stopped)
        parseLines({}, lines, parts, true);
    logClimbs(path, climbing);
    if (const QString notice = PlaylistText::decodingNotice(notices); !notice.isEmpty())
        logger_.info("Reading M3U %@: %@", {path, notice});
}

QString PlaylistM3U::render(const std::vector<PlaylistItem>& items, const QString& destinationFolder,
                            bool absolutePaths)
{
    QString text = QStringLiteral("#EXTM3U\n");
    for (const PlaylistItem& item : items) {
        // A local entry's path is absolute; one with a scheme is a stream.
        const bool remote = isRemoteURL(item.path) || PlaylistText::hasUrlScheme(item.path);
        const QString written = remote ? item.path
                                       : PlaylistText::writtenLocalPath(item.path, destinationFolder, absolutePaths);
        text += extinfTag;
        text += QString::number(item.duration.value_or(-1));
        text += u',';
        if (const std::optional<QString> title = PlaylistTitleFormat::standard().text(item))
            text += PlaylistText::singleLine(*title);
        text += u'\n';
        if (!remote && item.beginOffset) {
            text += extoffsetTag;
            text += QString::number(*item.beginOffset);
            text += u'\n';
        }
        text += written;
        text += u'\n';
    }
    return text;
}

bool PlaylistM3U::save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths,
                       QString* error) const
{
    const QByteArray bytes = render(items, PlaylistText::folderOf(destination), absolutePaths).toUtf8();
    QString why;
    if (PlaylistText::writeAtomically(destination, bytes, why))
        return true;
    logger_.error("Error saving M3U: %@", {why});
    if (error)
        *error = why;
    return false;
}

} // namespace kavio
