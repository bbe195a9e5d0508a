// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistCUE.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include "foundation/DecimalNumber.h"
#include "playback/PlaylistText.h"

#include <cmath>

namespace kavio {

const Logger PlaylistCUE::logger_{"PlaylistCUE"};

namespace {

// No field may exceed this magnitude: the seconds of any time and the
// difference of two times then stay exact in a double and far inside 64 bits.
constexpr int64_t maxTimeField = int64_t(1) << 40;

// Tracks handed to readInParts()'s caller at a time.
constexpr size_t partSize = 256;

// The text after `command` and one blank, trimmed, then stripped of double
// quotes at both ends; empty when no blank follows the command.
QStringView commandValue(QStringView line, QStringView command)
{
    if (line.size() <= command.size() || line[command.size()] != u' ')
        return {};
    QStringView value = PlaylistText::trimmed(line.sliced(command.size() + 1));
    while (!value.isEmpty() && value.front() == u'"')
        value = value.sliced(1);
    while (!value.isEmpty() && value.back() == u'"')
        value.chop(1);
    return value;
}

std::optional<QString> fileName(QStringView line)
{
    constexpr QStringView opening = u"FILE \"";
    if (!line.startsWith(opening))
        return std::nullopt;
    QStringView name = PlaylistText::trimmed(line.sliced(opening.size()));
    const qsizetype quote = name.lastIndexOf(u'"');
    if (quote >= 0)
        name = PlaylistText::trimmed(name.first(quote));
    return name.toString();
}

// The number of a "TRACK nn TYPE" line, when it is one of 1 and up.
std::optional<int> trackNumber(QStringView line)
{
    const auto words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return std::nullopt;
    const auto n = DecimalNumber::parse(words[1]);
    if (!n || *n < 1 || *n > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(*n);
}

const char* errorText(PlaylistCUE::CueParserError::Kind kind)
{
    return kind == PlaylistCUE::CueParserError::Kind::invalidFileFormat
               ? "Invalid CUE sheet: a track comes before any usable FILE line"
               : "Invalid CUE sheet: an INDEX 01 time is not minutes:seconds:frames";
}

} // namespace

PlaylistCUE::CueParserError::CueParserError(Kind kind)
    : std::runtime_error(errorText(kind))
    , kind_(kind)
{
}

PlaylistCUE::PlaylistCUE()
    : fileExtensions_{QStringLiteral("cue")}
    , mimeTypes_{QStringLiteral("application/x-cue")}
{
}

QString PlaylistCUE::description() const
{
    return PlaylistText::describe(QStringLiteral("playlist.format.cue"), QStringLiteral("CUE Sheet"));
}

int64_t PlaylistCUE::parseCueTime(QStringView text)
{
    const auto parts = text.split(u':');
    if (parts.size() != 3)
        throw CueParserError(CueParserError::Kind::invalidTimeFormat);
    int64_t fields[3];
    for (int i = 0; i < 3; ++i) {
        const auto n = DecimalNumber::parse(parts[i]);
        if (!n || *n > maxTimeField || *n < -maxTimeField)
            throw CueParserError(CueParserError::Kind::invalidTimeFormat);
        fields[i] = *n;
    }
    const double seconds = double(fields[0]) * 60.0 + double(fields[1]) + double(fields[2]) / 75.0;
    return static_cast<int64_t>(std::trunc(seconds));
}

std::vector<PlaylistItem> PlaylistCUE::parse(QStringView text, const QString& sheetPath)
{
    std::vector<PlaylistItem> items;
    std::optional<QString> currentFile;
    std::optional<PlaylistItem> pending;
    // The sheet's own TITLE, before the first track: the album's.
    std::optional<QString> album;
    size_t tracks = 0;
    bool tooManyTracks = false;
    bool fieldCut = false;
    qsizetype refusedTimes = 0;
    // Repeated TITLE and PERFORMER lines add to the field in place (linear
    // in the sheet), up to kMaxFieldLength characters.
    const auto addTo = [&](std::optional<QString>& field, QStringView value, QStringView separator, bool front) {
        if (!field) {
            field = value.first(std::min(value.size(), kMaxFieldLength)).toString();
            fieldCut = fieldCut || value.size() > kMaxFieldLength;
            return;
        }
        if (field->size() + separator.size() + value.size() > kMaxFieldLength) {
            fieldCut = true;
            return;
        }
        if (front) {
            field->prepend(separator);
            field->prepend(value);
        } else {
            field->append(separator);
            field->append(value);
        }
    };
    const auto finish = [&] {
        if (pending)
            items.push_back(std::move(*pending));
        pending.reset();
    };
    for (QStringView line : PlaylistText::trimmedLines(text)) {
        if (line.startsWith(u"FILE")) {
            currentFile.reset();
            if (const auto name = fileName(line))
                currentFile = PlaylistText::resolveLiteralReference(*name, sheetPath);
        } else if (line.startsWith(u"TRACK")) {
            finish();
            if (!currentFile)
                throw CueParserError(CueParserError::Kind::invalidFileFormat);
            if (tracks == kMaxTracks) {
                tooManyTracks = true;
                break;
            }
            ++tracks;
            pending = PlaylistItem(*currentFile);
            pending->album = album;
            pending->trackNumber = trackNumber(line);
        } else if (line.startsWith(u"TITLE")) {
            const QStringView value = commandValue(line, u"TITLE");
            if (pending)
                addTo(pending->title, value, {}, false);
            else if (!album && !value.isEmpty())
                addTo(album, value, {}, false);
        } else if (line.startsWith(u"PERFORMER")) {
            if (pending)
                addTo(pending->artist, commandValue(line, u"PERFORMER"), u" - ", true);
        } else if (line.startsWith(u"INDEX 01")) {
            if (pending) {
                const int64_t start = parseCueTime(commandValue(line, u"INDEX 01"));
                if (start >= 0 && start <= kMaxSeconds) {
                    pending->beginOffset = start;
                } else {
                    // Kept as a track without a start of its own: it plays
                    // its whole file.
                    pending->beginOffset.reset();
                    ++refusedTimes;
                }
            }
        }
    }
    finish();
    if (tooManyTracks)
        logger_.error("Reading CUE %@: only the first %d tracks are read",
                      {sheetPath, static_cast<int64_t>(kMaxTracks)});
    if (fieldCut)
        logger_.error("Reading CUE %@: a TITLE or PERFORMER longer than %d characters is cut there",
                      {sheetPath, static_cast<int64_t>(kMaxFieldLength)});
    if (refusedTimes > 0)
        logger_.error(
            "Reading CUE %@: %d INDEX 01 times lie outside 0 to %d seconds; those tracks play their whole file",
            {sheetPath, static_cast<int64_t>(refusedTimes), kMaxSeconds});
    setLengths(items);
    return items;
}

void PlaylistCUE::setLengths(std::vector<PlaylistItem>& items)
{
    // A track lasts until the next one starts. The last track of a file (of
    // the sheet, or the one before the next FILE line) has no next start in
    // its file: it keeps its own start and plays to the end of the file, so
    // choosing it never plays the album from its first track. A track with no
    // INDEX 01, or followed in its file by one without (or by one that starts
    // no later than it), plays its whole file.
    for (size_t i = 0; i < items.size(); ++i) {
        PlaylistItem& item = items[i];
        const bool lastOfItsFile = i + 1 == items.size() || items[i + 1].path != item.path;
        item.duration.reset();
        if (!item.beginOffset)
            item.beginOffset = 0;
        else if (!lastOfItsFile && items[i + 1].beginOffset && *items[i + 1].beginOffset > *item.beginOffset)
            item.duration = *items[i + 1].beginOffset - *item.beginOffset;
        else if (!lastOfItsFile)
            item.beginOffset = 0;
    }
}

std::vector<PlaylistItem> PlaylistCUE::read(const QString& path) const
{
    QString error;
    const auto text = PlaylistText::readUtf8File(path, error);
    if (!text) {
        logger_.error("Error reading CUE: %@", {error});
        return {};
    }
    return parseText(*text, path);
}

void PlaylistCUE::readInParts(const QString& path, const Parts& parts) const
{
    QString error;
    const auto text = PlaylistText::readUtf8File(path, error);
    if (!text) {
        logger_.error("Error reading CUE: %@", {error});
        return;
    }
    // Read whole first (a bad line empties the sheet), then handed over a
    // part at a time, so a caller that stops the read (a quit) is heard
    // between parts and the first tracks go in before the last.
    std::vector<PlaylistItem> items = parseText(*text, path);
    if (parts.expect)
        parts.expect(items.size());
    for (size_t from = 0; from < items.size(); from += partSize) {
        const auto begin = items.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), from + partSize));
        std::vector<PlaylistItem> part(std::make_move_iterator(begin), std::make_move_iterator(end));
        if (!parts.take(part))
            return;
    }
}

std::vector<PlaylistItem> PlaylistCUE::parseText(QStringView text, const QString& path) const
{
    try {
        return parse(text, path);
    } catch (const CueParserError& e) {
        logger_.error("Error reading CUE: %@", {std::string(e.what())});
        return {};
    }
}

} // namespace kavio
