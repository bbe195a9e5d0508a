// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistTitleFormat.h"

#include "foundation/UrlUtil.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace kavio {

namespace {

QString fileBaseName(const QString& path) { return QFileInfo(lastPathComponent(path)).completeBaseName(); }

QString lengthText(int64_t seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

PlaylistTitleFormat::PlaylistTitleFormat(const QString& format)
    : format_(format)
{
    static const std::array<std::pair<QStringView, Field>, 6> names{{{u"artist", Field::artist},
                                                                     {u"title", Field::title},
                                                                     {u"album", Field::album},
                                                                     {u"track", Field::track},
                                                                     {u"length", Field::length},
                                                                     {u"file", Field::file}}};
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            pieces_.push_back({Field::literal, std::exchange(literal, QString())});
    };
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] != u'%') {
            literal += format[i++];
            continue;
        }
        const qsizetype close = format.indexOf(u'%', i + 1);
        if (close < 0) {
            literal += format.sliced(i);
            break;
        }
        const QStringView name = QStringView(format).sliced(i + 1, close - i - 1);
        if (name.isEmpty()) {
            literal += u'%';
            i = close + 1;
            continue;
        }
        bool known = false;
        for (const auto& [key, field] : names) {
            if (name == key) {
                flush();
                pieces_.push_back({field, {}});
                known = true;
                break;
            }
        }
        if (known) {
            i = close + 1;
        } else {
            // Not a field: the percent sign is text, and the one that
            // closed it may open the next field.
            literal += u'%';
            ++i;
        }
    }
    flush();
}

QString PlaylistTitleFormat::fieldText(Field field, const PlaylistItem& item)
{
    switch (field) {
    case Field::literal:
        break;
    case Field::artist:
        return item.artist.value_or(QString());
    case Field::title:
        return item.title.value_or(QString());
    case Field::album:
        return item.album.value_or(QString());
    case Field::track:
        return item.trackNumber ? QString::number(*item.trackNumber) : QString();
    case Field::length:
        return item.duration ? lengthText(*item.duration) : QString();
    case Field::file:
        return fileBaseName(item.path);
    }
    return {};
}

const PlaylistTitleFormat& PlaylistTitleFormat::standard()
{
    static const PlaylistTitleFormat format;
    return format;
}

std::optional<QString> PlaylistTitleFormat::text(const PlaylistItem& item) const
{
    if (!item.artist && !item.title) {
        if (item.tags == PlaylistItem::Tags::pending)
            return std::nullopt;
        return fileBaseName(item.path);
    }
    if (!item.artist && item.tags != PlaylistItem::Tags::read)
        return *item.title;
    // The text before the first field leads it and the text after the
    // last one follows it; a text between two fields separates them. A
    // field with nothing takes its leading or following text with it, and
    // a separator stands only between two fields that show something (the
    // last one before the next such field), so a missing part leaves no
    // stray " - " or " ()".
    QString out;
    QString separator; // the text since the last field
    bool shownAny = false;
    bool lastShown = false;
    bool anyField = false;
    for (const Piece& piece : pieces_) {
        if (piece.field == Field::literal) {
            separator = piece.text;
            continue;
        }
        const bool first = !anyField;
        anyField = true;
        const QString value = fieldText(piece.field, item);
        lastShown = !value.isEmpty();
        if (!lastShown) {
            separator.clear();
            continue;
        }
        if (shownAny || first)
            out += separator;
        out += value;
        separator.clear();
        shownAny = true;
    }
    if (!anyField || lastShown)
        out += separator;
    if (out.trimmed().isEmpty())
        return fileBaseName(item.path);
    return out;
}

QString PlaylistTitleFormat::textOrPath(const PlaylistItem& item) const { return text(item).value_or(item.path); }

} // namespace kavio
