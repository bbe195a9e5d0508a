// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistRowDrawer.h"

#include "classicskin/FeedbackTexts.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kavio {

// Turns playlist entries into painted rows and into the strings a reader speaks. The options and
// the skin both end in updateFont(), which derives the font and the row height from the stored
// state. In a paint, begin() has to run before drawRow(): it sets the painter's font and
// antialiasing, and the metrics it returns are what drawRow() measures and cuts text with. Drawn
// and spoken text both come from rowText() and lengthText(), so the two agree.
PlaylistRowDrawer::PlaylistRowDrawer() { updateFont(); }

void PlaylistRowDrawer::setOptions(const PlaylistRowOptions& options)
{
    // Compared before options_ is overwritten, so the title template is rebuilt only when its text
    // differs.
    if (options.titleFormat != options_.titleFormat)
        format_ = PlaylistTitleFormat(options.titleFormat);
    options_ = options;
    updateFont();
}

void PlaylistRowDrawer::setSkin(const PlaylistViewParams& params)
{
    skinFontName_ = params.fontName;
    textColor = params.textColor;
    backgroundColor = params.backgroundColor;
    currentTextColor = params.currentTextColor;
    selectedBackgroundColor = params.selectedBackgroundColor;
    options_.fontName = params.fontName;
    updateFont();
}

void PlaylistRowDrawer::updateFont()
{
    const QString name = options_.skinFont ? skinFontName_ : options_.fontName;
    font_ = QFont(QFontDatabase::hasFamily(name) ? name : QStringLiteral("Arial"));
    // A size of 0 or less would give rows of no height.
    font_.setPixelSize(std::max(1, options_.textSize));
    rowHeight_ = rowHeightFor(options_.textSize);
}

int PlaylistRowDrawer::rowHeightFor(int pixelSize)
{
    // Arial's ascent (1854) and descent (434) in its 2048 units per em.
    constexpr double kArialLineBox = (1854.0 + 434.0) / 2048.0;
    // 10 pixels give 11.17, so 11; 14 give 15.64, so 16. Sizes of 0 or less count as 1, which
    // keeps the height usable as a divisor.
    return std::max(1, static_cast<int>(std::lround(std::max(1, pixelSize) * kArialLineBox)));
}

QString PlaylistRowDrawer::numberText(int m, int count) const
{
    if (!options_.zeroPadNumbers)
        return QString::number(m) + QLatin1Char('.');
    const int n = count;
    // The width is a minimum and grows with the list's size: in a list of 250, row 7 reads "007.".
    // It stops at 5, but longer numbers are still written in full.
    const int width = n >= 10000 ? 5 : n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
    return QStringLiteral("%1.").arg(m, width, 10, QLatin1Char('0'));
}

QString PlaylistRowDrawer::rowText(const PlaylistItem& item, int number, int count) const
{
    const QString text = format_.textOrPath(item);
    return options_.numbers ? numberText(number, count) + QLatin1Char(' ') + text : text;
}

std::optional<QString> PlaylistRowDrawer::lengthText(const PlaylistItem& item)
{
    // Only a missing duration gives no text; a duration of zero is still formatted.
    if (!item.duration)
        return std::nullopt;
    return FeedbackTexts::minutesSeconds(*item.duration);
}

QString PlaylistRowDrawer::readText(const PlaylistItem& item, int number, int count) const
{
    const QString row = rowText(item, number, count);
    const std::optional<QString> length = lengthText(item);
    return length ? row + QLatin1Char(' ') + *length : row;
}

QFontMetricsF PlaylistRowDrawer::begin(QPainter& painter, const QRectF& bounds) const
{
    // A copy, because the smoothing choice isn't part of font_. The metrics come from this same
    // copy, so measured widths match the drawn glyphs.
    QFont font = font_;
    font.setStyleStrategy(antialiasText_ ? QFont::PreferDefault : QFont::NoAntialias);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiasText_);
    if (backgroundColor.isValid())
        painter.fillRect(bounds, backgroundColor);
    painter.setFont(font);
    return QFontMetricsF(font);
}

void PlaylistRowDrawer::drawRow(QPainter& painter, const QFontMetricsF& metrics, const QRectF& row,
                                const PlaylistItem& item, int number, int count) const
{
    const double width = row.width();
    const double y = row.y();
    const double h = row.height();
    if (item.selected && selectedBackgroundColor.isValid())
        painter.fillRect(QRectF(row.x(), y, width, h), selectedBackgroundColor);
    painter.setPen(item.active ? currentTextColor : textColor);
    // The length is placed first because its width decides the room left for the title. In a row
    // 200 wide, a length of 21.3 is rounded up to 22 and the title gets 178. Without a length the
    // title has the full width.
    double w = 0;
    if (const std::optional<QString> text = lengthText(item)) {
        w = std::ceil(metrics.horizontalAdvance(*text));
        painter.drawText(QRectF(row.x() + width - w, y, w, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         *text);
    }
    const QString line = rowText(item, number, count);
    const double room = std::max(0.0, width - w);
    painter.drawText(QRectF(row.x(), y, room, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     elideLine(metrics, line, room));
}

QString PlaylistRowDrawer::elideLine(const QFontMetricsF& metrics, const QString& line, double room)
{
    // Eliding lays out the whole text, and titles can be far longer than a
    // row. Cut the line well past the point where the sum of its characters'
    // advances overflows the row, then elide the rest. When that part turns
    // out to fit after all (shaping made it narrower than the sum: combining
    // marks, ligatures), the whole line is elided instead.
    const double limit = room + 4 * metrics.maxWidth();
    double sum = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        sum += metrics.horizontalAdvance(line.at(i));
        if (sum > limit) {
            const QString head = line.left(i + 1);
            const QString shown = metrics.elidedText(head, Qt::ElideRight, room);
            // An unchanged head means nothing was cut, so returning it would drop the rest of the
            // line with no ellipsis to show it.
            if (shown != head)
                return shown;
            break;
        }
    }
    // Short lines whose sum stays within the limit come straight here.
    return metrics.elidedText(line, Qt::ElideRight, room);
}

} // namespace kavio
