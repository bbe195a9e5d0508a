// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistPLS.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include "foundation/UrlUtil.h"
#include "foundation/DecimalNumber.h"
#include "playback/PlaylistTitleFormat.h"
#include "playback/PlaylistText.h"
#include "platform/AddressLimit.h"

#include <QFileInfo>
#include <QHash>

namespace kavio {

// Converts between PLS text and play queue entries. parse() goes over the lines twice: first it
// indexes the Title, Length and Offset lines by key, then it builds entries from the File lines
// and looks up the fields with the same number, so a field may stand before or after its File
// line. Last, it checks the number of entries against the declared one. read() loads and decodes a
// file and hands the text to parseText(), which logs a mismatch that parse() only reports.
// render() goes the other way and numbers the entries from 1.
const Logger PlaylistPLS::logger_{"PlaylistPLS"};

namespace {

// The text between the first and the second "=" of a line (to the end when
// there is no second one); the line must hold a first "=".
QStringView secondPiece(QStringView line)
{
    // For "Title1=a=b" the first "=" is at 6, the rest is "a=b", and the result is "a".
    const qsizetype first = line.indexOf(u'=');
    const QStringView rest = line.sliced(first + 1);
    const qsizetype second = rest.indexOf(u'=');
    return second < 0 ? rest : rest.first(second);
}

} // namespace

PlaylistPLS::PlaylistPLS()
    : fileExtensions_{QStringLiteral("pls")}
    , mimeTypes_{QStringLiteral("audio/x-scpls"), QStringLiteral("audio/scpls"), QStringLiteral("application/pls+xml")}
{
}

QString PlaylistPLS::description() const
{
    return PlaylistText::describe(QStringLiteral("playlist.format.pls"), QStringLiteral("PLS Playlist"));
}

std::vector<PlaylistItem> PlaylistPLS::parse(QStringView text, const QString& basePath, ParseError* error)
{
    if (error)
        *error = ParseError::None;
    const QList<QStringView> raw = PlaylistText::rawLines(text);

    // The field lines, indexed once by their key ("Title12"): the first raw,
    // untrimmed line that begins with the key and "=" wins.
    QHash<QStringView, QStringView> fields;
    for (QStringView line : raw) {
        // The tests see the raw line, so a field line with leading white space is not indexed,
        // whereas File lines are trimmed before their test.
        if (!(line.startsWith(u"Title") || line.startsWith(u"Length") || line.startsWith(u"Offset")))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // Key and line are views, not copies, so the index is usable only while the characters of
        // the text exist.
        const QStringView key = line.first(eq);
        if (!fields.contains(key))
            fields.insert(key, line);
    }
    const auto field = [&](QStringView key, QStringView number) -> std::optional<QStringView> {
        // The joined name has to live only for the lookup: the hash compares characters, and the
        // piece returned is a view into the stored line, not into this string.
        const QString name = key.toString() + number.toString();
        const auto it = fields.constFind(QStringView(name));
        if (it == fields.constEnd())
            return std::nullopt;
        return secondPiece(*it);
    };

    std::vector<PlaylistItem> items;
    int64_t declared = 0;
    // Entries that name no file the player can take: counted, left out.
    int64_t invalid = 0;
    for (QStringView rawLine : raw) {
        const QStringView line = PlaylistText::trimmed(rawLine);
        if (line.isEmpty() || line.startsWith(u"[playlist]"))
            continue;
        if (line.startsWith(u"NumberOfEntries=")) {
            // A count that isn't a number becomes 0, the same as a missing line, so a text with
            // entries then fails the final check. When the line is repeated, the last one counts.
            declared = DecimalNumber::parse(secondPiece(line)).value_or(0);
            continue;
        }
        if (!line.startsWith(u"File"))
            continue;

        const qsizetype eq = line.indexOf(u'=');
        // "File2=a=b" is passed over here without raising the invalid count, so a declared number
        // that includes it no longer matches and the whole list is given up.
        if (eq < 0 || line.indexOf(u'=', eq + 1) >= 0)
            continue; // not exactly two pieces
        // The number stays text and is not normalised: File01 finds Title01 but not Title1.
        const QString number = line.first(eq).toString().remove(QStringLiteral("File"));
        const QString value = line.sliced(eq + 1).toString();

        std::optional<QString> path;
        if (PlaylistText::isFileUrl(value)) {
            // A local file by its percent-encoded path.
            path = PlaylistText::fileUrlPath(value);
            if (!path) {
                // Counting the entry lets the final check still match, so only this entry is lost
                // and the others are kept.
                ++invalid;
                continue;
            }
        } else if (isRemoteURL(value) || value.startsWith(u'/') || PlaylistText::hasUrlScheme(value)) {
            path = value; // a stream, or a literal local path as other players write them
        } else {
            path = PlaylistText::resolveLiteralReference(value, basePath);
        }
        // Skipped without being counted as invalid, so the declared number then fails to match,
        // unlike for the entries dropped just below.
        if (!path)
            continue;
        // A name holds no NUL (the system would read it cut short there),
        // and one longer than the saved queue keeps is not taken.
        if (path->contains(QChar(0)) || !AddressLimit::fits(*path)) {
            ++invalid;
            continue;
        }

        PlaylistItem item(std::move(*path));
        if (const auto t = field(u"Title", number))
            item.title = t->toString();
        if (const auto l = field(u"Length", number)) {
            const auto n = DecimalNumber::parse(*l);
            // A length of 0 or less, such as -1, leaves the duration unset.
            if (n && *n >= 1)
                item.duration = n;
        }
        // There is no lower bound here: an offset of 0 is kept as 0, and text that isn't a number
        // leaves the offset unset.
        if (const auto o = field(u"Offset", number))
            item.beginOffset = DecimalNumber::parse(*o);
        items.push_back(std::move(item));
    }

    // With 3 declared, two good entries and one invalid one give 2 + 1 = 3 and the two are
    // returned. Two good entries and one skipped line give 2, which is a mismatch.
    if (declared != static_cast<int64_t>(items.size()) + invalid) {
        if (error)
            *error = ParseError::CountMismatch;
        return {};
    }
    return items;
}

std::vector<PlaylistItem> PlaylistPLS::read(const QString& path) const
{
    QString error;
    const auto bytes = PlaylistText::readRegularFile(path, error);
    if (!bytes) {
        logger_.error("Error reading PLS: %@", {error});
        return {};
    }
    const PlaylistText::DecodedText decoded = PlaylistText::decodeText(*bytes);
    if (const QString notice = PlaylistText::decodingNotice(decoded); !notice.isEmpty())
        logger_.info("Reading PLS %@: %@", {path, notice});
    return parseText(decoded.text, path);
}

std::vector<PlaylistItem> PlaylistPLS::parseText(QStringView text, const QString& path) const
{
    ParseError parseError = ParseError::None;
    auto items = parse(text, path, &parseError);
    if (parseError == ParseError::CountMismatch)
        logger_.error("Error reading PLS: Items count not equal number of entries");
    return items;
}

QString PlaylistPLS::render(const std::vector<PlaylistItem>& items, const QString& destinationFolder,
                            bool absolutePaths)
{
    QString text = QStringLiteral("[playlist]\n\n");
    qsizetype n = 0;
    for (const PlaylistItem& item : items) {
        // Holds the number with its "=", so the lines of the first entry begin with File1=,
        // Title1=, Length1= and Offset1=. After the loop n is the entry count written as
        // NumberOfEntries.
        const QString key = QString::number(++n) + u'=';
        // Addresses are written unchanged; only local paths depend on the destination folder and
        // on absolutePaths.
        const QString written = isRemoteURL(item.path) || PlaylistText::hasUrlScheme(item.path)
                                    ? item.path
                                    : PlaylistText::writtenLocalPath(item.path, destinationFolder, absolutePaths);
        text += QStringLiteral("File") + key + written + u'\n';
        // A line break inside the title would end its line early, and a reader would take the
        // remainder for a line of its own, so the title is forced onto one line.
        if (const std::optional<QString> title = PlaylistTitleFormat::standard().text(item))
            text += QStringLiteral("Title") + key + PlaylistText::singleLine(*title) + u'\n';
        if (item.duration)
            text += QStringLiteral("Length") + key + QString::number(*item.duration) + u'\n';
        if (item.beginOffset)
            text += QStringLiteral("Offset") + key + QString::number(*item.beginOffset) + u'\n';
        text += u'\n';
    }
    text += QStringLiteral("NumberOfEntries=") + QString::number(n) + u'\n';
    text += QStringLiteral("Version=2");
    return text;
}

bool PlaylistPLS::save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths,
                       QString* error) const
{
    const QByteArray bytes = render(items, PlaylistText::folderOf(destination), absolutePaths).toUtf8();
    QString why;
    if (PlaylistText::writeAtomically(destination, bytes, why))
        return true;
    logger_.error("Error saving PLS: %@", {why});
    if (error)
        *error = why;
    return false;
}

} // namespace kavio
