// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistText.h"

#include "foundation/RegularFile.h"
#include "foundation/UrlUtil.h"
#include "foundation/Windows1252.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "foundation/AtomicFile.h"
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kavio {

// Turns the bytes of playlist files into text and lines, and converts the references written in
// them to local paths and back. Files are read under a size limit; their bytes then go through
// strict UTF-8 decoding, which fails as a whole, or through decodeText(), which falls back line by
// line and counts the lines it read differently or left out. Lines are views into the caller's
// text, so that text has to outlive them. Nothing is kept between calls.
std::optional<QString> PlaylistText::decodeUtf8(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Only the one mark above is skipped: a second one is text. Stateless:
    // a sequence cut off at the end is an error too.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder.decode(view);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Works in place, in one pass: a line whose leading ".." segments climb further than `folderDepth`
// gets a single "/" instead of them. At depth 2, "../../../a/b" has three climbs and becomes
// "/a/b", while "../../a/b" stays as it is. Blanks before the path and the break bytes are kept.
// Returns the number of lines rewritten.
qsizetype PlaylistText::collapseClimbsAboveRoot(QByteArray& bytes, int folderDepth)
{
    const auto isByteBreak = [](char c) { return c >= 0x0A && c <= 0x0D; };
    const qsizetype n = bytes.size();
    char* data = bytes.data();
    qsizetype read = 0;
    qsizetype write = 0;
    qsizetype rewritten = 0;
    while (read < n) {
        qsizetype lineEnd = read;
        while (lineEnd < n && !isByteBreak(data[lineEnd]))
            ++lineEnd;
        qsizetype runStart = read;
        while (runStart < lineEnd && (data[runStart] == ' ' || data[runStart] == '\t'))
            ++runStart;
        // The leading "." and ".." segments, each ended by a "/".
        qsizetype runEnd = runStart;
        qsizetype climbs = 0;
        for (;;) {
            // The slash is part of the match, so a name such as "..a" or a final ".." without a
            // slash ends the run and stays in the line.
            if (runEnd + 1 < lineEnd && data[runEnd] == '.' && data[runEnd + 1] == '/') {
                runEnd += 2;
            } else if (runEnd + 2 < lineEnd && data[runEnd] == '.' && data[runEnd + 1] == '.' &&
                       data[runEnd + 2] == '/') {
                runEnd += 3;
                ++climbs;
            } else {
                break;
            }
            // Repeated slashes belong to the segment before them: ".././/../x" is one run with two
            // climbs.
            while (runEnd < lineEnd && data[runEnd] == '/')
                ++runEnd;
        }
        const auto copy = [&](qsizetype from, qsizetype to) {
            // Until a line has been shortened both positions are equal and nothing needs moving.
            // After that source and target can overlap, which memmove allows and memcpy does not.
            if (write != from)
                std::memmove(data + write, data + from, static_cast<size_t>(to - from));
            write += to - from;
        };
        if (climbs > folderDepth) {
            copy(read, runStart);
            // A climb takes up at least three bytes, so this one byte can't overwrite input that
            // is still to be read.
            data[write++] = '/';
            copy(runEnd, lineEnd);
            ++rewritten;
        } else {
            copy(read, lineEnd);
        }
        read = lineEnd;
        while (read < n && isByteBreak(data[read]))
            data[write++] = data[read++];
    }
    // Without a rewrite every byte is still in its place and the length is unchanged. Otherwise
    // the leftover tail is cut off and the spare memory given back.
    if (rewritten > 0) {
        bytes.resize(write);
        bytes.squeeze();
    }
    return rewritten;
}

// Counts the folders above the file: "/music/rock/list.m3u" gives 2, a file directly in the root
// gives 0. A relative path is first completed from the current folder.
int PlaylistText::folderDepth(const QString& path)
{
    return static_cast<int>(QFileInfo(absoluteFilePath(path)).absolutePath().split(u'/', Qt::SkipEmptyParts).size());
}

// Tries the whole text as UTF-8 first and goes line by line only when that fails or a line is too
// long. A single bad line then costs only its own decoding: the valid lines around it still come
// out as UTF-8.
PlaylistText::DecodedText PlaylistText::decodeText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    DecodedText out;
    const auto isByteBreak = [](char c) { return c >= 0x0A && c <= 0x0D; };
    // The usual file, every line valid UTF-8 and none too long, decodes in
    // one pass: the break bytes decode to themselves, so the text is the
    // same as line by line.
    qsizetype longest = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (isByteBreak(bytes[i])) {
            longest = std::max(longest, i - lineStart);
            lineStart = i + 1;
        }
    }
    longest = std::max(longest, bytes.size() - lineStart);
    if (longest <= kMaxLineBytes) {
        QStringDecoder whole(QStringConverter::Utf8,
                             QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        out.text = whole.decode(bytes);
        if (!whole.hasError())
            return out;
        // The failed pass may have left text with replacement characters, and the lines below are
        // appended to this string.
        out.text.clear();
    }
    // Neither encoding yields more UTF-16 units than it has bytes, so the byte count is room
    // enough.
    out.text.reserve(bytes.size());
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    // The end itself is a valid start: it stands for the empty line after a final break. A line
    // that reaches the end sets the start to n + 1, which ends the loop.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !isByteBreak(bytes[end]))
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        // Only the line's content is dropped. Its break is still appended below, so the lines
        // around it don't run together.
        if (line.size() > kMaxLineBytes) {
            ++out.droppedLines;
        } else if (!line.isEmpty()) {
            // No UTF-8 sequence holds a byte below 0x80 other than as
            // itself, so cutting at the break bytes never splits one.
            // Stateless: a sequence cut off at the line's end is an error,
            // not a character held back for more bytes.
            QStringDecoder decoder(QStringConverter::Utf8,
                                   QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
            QString decoded = decoder.decode(line);
            if (decoder.hasError()) {
                decoded = Windows1252::decode(line);
                ++out.windows1252Lines;
            }
            out.text += decoded;
        }
        if (end < n)
            out.text += QChar(char16_t(static_cast<unsigned char>(bytes[end])));
        start = end + 1;
    }
    return out;
}

// Empty when both counts are 0; with both set, the two parts are joined by a semicolon.
QString PlaylistText::decodingNotice(const DecodedText& decoded)
{
    QStringList parts;
    if (decoded.windows1252Lines > 0)
        parts << QStringLiteral("%1 lines that are not UTF-8 were read as Windows-1252").arg(decoded.windows1252Lines);
    if (decoded.droppedLines > 0)
        parts << QStringLiteral("%1 lines longer than %2 bytes were left out")
                     .arg(decoded.droppedLines)
                     .arg(kMaxLineBytes);
    return parts.join(QStringLiteral("; "));
}

// The tab is a control character, not a space separator, so it needs a test of its own. The
// category also covers wider spaces such as the no-break space.
bool PlaylistText::isBlankOrLineBreak(char16_t c)
{
    if (c == u'\t' || isLineBreak(c))
        return true;
    return QChar(c).category() == QChar::Separator_Space;
}

QStringView PlaylistText::trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrLineBreak(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlankOrLineBreak(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// Gives one line more than there are breaks: an empty text is one empty line, a final break leaves
// an empty line after it, and so do two breaks in a row between them.
QList<QStringView> PlaylistText::rawLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (isLineBreak(text[i].unicode())) {
            lines.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.sliced(start));
    return lines;
}

QList<QStringView> PlaylistText::trimmedLines(QStringView text)
{
    QList<QStringView> lines;
    for (QStringView raw : rawLines(text)) {
        QStringView line = trimmed(raw);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// Exchanges character for character, so the length stays the same and a title can't spill into a
// second line where one line is expected.
QString PlaylistText::singleLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (isLineBreak(c.unicode()))
            c = u' ';
    }
    return out;
}

// A leading "#" marks a comment or directive in M3U lists, and a colon before the first slash
// reads like a URL scheme. "12:30.mp3" therefore needs the prefix, while "live/12:30.mp3" does
// not, its slash coming first.
bool PlaylistText::needsDotSlash(const QString& relative)
{
    if (relative.startsWith(u'#'))
        return true;
    const qsizetype slash = relative.indexOf(u'/');
    const qsizetype colon = relative.indexOf(u':');
    return colon >= 0 && (slash < 0 || colon < slash);
}

QString PlaylistText::writtenLocalPath(const QString& path, const QString& destinationFolder, bool absolutePaths)
{
    QString written = path;
    // Where no relative path can be formed, or it is empty, the path is written as it was given.
    if (!absolutePaths) {
        const auto relative = relativePath(path, destinationFolder);
        if (relative && !relative->isEmpty())
            written = *relative;
    }
    // An absolute path starts with a slash and can't be mistaken for either. A relative "#1.mp3"
    // is written as "./#1.mp3", which names the same file.
    if (!written.startsWith(u'/') && needsDotSlash(written))
        written.prepend(QStringLiteral("./"));
    return written;
}

QString PlaylistText::describe(const QString& key, const QString& fallback)
{
    return StringTable::contains(StringTable::main, key) ? StringTable::text(StringTable::main, key) : fallback;
}

QString PlaylistText::absoluteFilePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// Treats the reference as a URL relative to the file at `basePath`, whose last segment is
// replaced: with "/m/list.m3u", "sub/a%20b.mp3" gives "/m/sub/a b.mp3". Only the resolved URL's
// path is returned; scheme, host, query and fragment are not part of it.
std::optional<QString> PlaylistText::resolveLiteralReference(const QString& reference, const QString& basePath)
{
    if (reference.isEmpty())
        return std::nullopt;
    const QUrl ref(reference, QUrl::TolerantMode);
    if (!ref.isValid())
        return std::nullopt;
    const QUrl resolved = QUrl::fromLocalFile(absoluteFilePath(basePath)).resolved(ref);
    if (!resolved.isValid())
        return std::nullopt;
    QString path = resolved.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool PlaylistText::hasUrlScheme(QStringView line)
{
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (line.isEmpty() || !isLetter(line[0]))
        return false;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QChar c = line[i];
        // A scheme needs two characters or more, so a drive letter as in "C:" doesn't count. No
        // slashes are required after the colon. In "My song: live" the space ends the search
        // before the colon is reached.
        if (c == u':')
            return i >= 2;
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

bool PlaylistText::isFileUrl(QStringView line) { return line.startsWith(u"file:", Qt::CaseInsensitive); }

std::optional<QString> PlaylistText::fileUrlPath(QStringView url)
{
    if (!isFileUrl(url))
        return std::nullopt;
    const QUrl parsed(url.toString(), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString host = parsed.host();
    if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString path = parsed.path(QUrl::FullyDecoded);
    // Decoding turns "%00" into a zero character, which would end the file name early in a system
    // call.
    if (!path.startsWith(u'/') || path.contains(QChar(0)))
        return std::nullopt;
    return path;
}

std::optional<QByteArray> PlaylistText::readRegularFile(const QString& path, QString& error)
{
    // Only regular files: a FIFO or device node named by a playlist would
    // block the queue or never end.
    return RegularFile::read(path, kMaxLocalFileBytes, error);
}

// Hands the file over in pieces that end at line breaks, so a line is not split between two calls.
// "a\nb\nc" read at once gives "a\nb" and then, at the end of the file, "\nc": the last break
// opens the next piece. The view points into a buffer that changes after the call, so the callback
// must copy what it keeps.
bool PlaylistText::readRegularFileInStretches(const QString& path, QString& error,
                                              const std::function<bool(QByteArrayView)>& stretch)
{
    QFile file;
    qint64 size = 0;
    if (!RegularFile::open(file, path, error, &size))
        return false;
    const auto tooLarge = [&] {
        error = QStringLiteral("The file is larger than %1 bytes").arg(kMaxLocalFileBytes);
        return false;
    };
    if (size > kMaxLocalFileBytes)
        return tooLarge();
    constexpr qint64 step = 1 << 20;
    const auto isByteBreak = [](char c) { return c >= 0x0A && c <= 0x0D; };
    QByteArray held; // the bytes after the last break handed over
    qint64 total = 0;
    for (;;) {
        const QByteArray part = file.read(step);
        // Tested before the empty part below, because a failed read returns no bytes either and
        // would pass for the end of the file.
        if (file.error() != QFileDevice::NoError) {
            error = file.errorString();
            return false;
        }
        total += part.size();
        // The size was taken at opening; the running total also catches a file that grows while it
        // is read.
        if (total > kMaxLocalFileBytes)
            return tooLarge();
        if (part.isEmpty())
            return held.isEmpty() || stretch(held);
        held += part;
        qsizetype cut = held.size();
        while (cut > 0 && !isByteBreak(held[cut - 1]))
            --cut;
        // Ends before the last break (the break goes with the next stretch).
        if (cut > 1) {
            if (!stretch(QByteArrayView(held).first(cut - 1)))
                return true;
            held.remove(0, cut - 1);
        }
    }
}

std::optional<QString> PlaylistText::decodeUtf8(const QByteArray& bytes, QString& error)
{
    auto text = decodeUtf8(bytes);
    if (!text)
        error = QStringLiteral("The text is not valid UTF-8");
    return text;
}

// Strict, unlike decodeText(): one invalid sequence fails the whole file, with no fallback to
// Windows-1252.
std::optional<QString> PlaylistText::readUtf8File(const QString& path, QString& error)
{
    const auto bytes = readRegularFile(path, error);
    if (!bytes)
        return std::nullopt;
    return decodeUtf8(*bytes, error);
}

// A bare name such as "list.m3u" gives the full path of the current folder; the file need not
// exist yet.
QString PlaylistText::folderOf(const QString& destination)
{
    return QFileInfo(absoluteFilePath(destination)).absolutePath();
}

bool PlaylistText::writeAtomically(const QString& path, const QByteArray& bytes, QString& error)
{
    return AtomicFile::write(path, bytes, error);
}

} // namespace kavio
