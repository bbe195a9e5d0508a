#include "playback/PlaylistText.h"

#include "foundation/UrlUtil.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "foundation/AtomicFile.h"
#include <QStringDecoder>
#include <QUrl>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace kavio {

std::optional<QString> PlaylistText::decodeUtf8(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Only the one mark above is skipped: a second one is text.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(view);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool PlaylistText::isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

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

std::optional<int64_t> PlaylistText::parseNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate negatively so that the smallest 64-bit value fits too.
    int64_t value = 0;
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == min)
        return std::nullopt;
    return -value;
}

QString PlaylistText::singleLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (isLineBreak(c.unicode()))
            c = u' ';
    }
    return out;
}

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
    if (!absolutePaths) {
        const auto relative = relativePath(path, destinationFolder);
        if (relative && !relative->isEmpty())
            written = *relative;
    }
    if (!written.startsWith(u'/') && needsDotSlash(written))
        written.prepend(QStringLiteral("./"));
    return written;
}

QString PlaylistText::describe(const QString& key, const QString& fallback)
{
    return StringTable::contains(StringTable::main, key) ? StringTable::text(StringTable::main, key) : fallback;
}

QString PlaylistText::absoluteFilePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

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

std::optional<QByteArray> PlaylistText::readRegularFile(const QString& path, QString& error)
{
    // Only regular files: a FIFO or device node named by a playlist would
    // block the queue or never end.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = QStringLiteral("Not a regular file");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> PlaylistText::decodeUtf8(const QByteArray& bytes, QString& error)
{
    auto text = decodeUtf8(bytes);
    if (!text)
        error = QStringLiteral("The text is not valid UTF-8");
    return text;
}

std::optional<QString> PlaylistText::readUtf8File(const QString& path, QString& error)
{
    const auto bytes = readRegularFile(path, error);
    if (!bytes)
        return std::nullopt;
    return decodeUtf8(*bytes, error);
}

QString PlaylistText::folderOf(const QString& destination)
{
    return QFileInfo(absoluteFilePath(destination)).absolutePath();
}

bool PlaylistText::writeAtomically(const QString& path, const QByteArray& bytes, QString& error)
{
    return AtomicFile::write(path, bytes, error);
}

} // namespace kavio
