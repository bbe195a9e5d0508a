// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTableViewCell.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

namespace kavio {

// Paints a cell as a fill followed by one line of text, with the colours given to setColors. An
// invalid fill colour leaves the background untouched, and an invalid text colour gives way to the
// palette's. setColors only stores its values, so a view already on screen needs a repaint from
// the caller.
MLTableViewCell::MLTableViewCell(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void MLTableViewCell::setColors(const QColor& background, const QColor& text, const QColor& selection)
{
    background_ = background;
    text_ = text;
    selection_ = selection;
}

// A font 15.4 pixels high gives 15 plus twice the margin of 2, so 19.
int MLTableViewCell::rowHeight(const QFont& font) { return qRound(QFontMetricsF(font).height()) + 2 * verticalMargin; }

void MLTableViewCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QColor fill = selected ? selection_ : background_;
    if (fill.isValid())
        painter->fillRect(option.rect, fill);
    const QVariant display = index.data(Qt::DisplayRole);
    // Comes after the fill, so a cell without a value still shows the row's background or
    // selection.
    if (!display.isValid())
        return;
    const QRect textRect = option.rect.adjusted(horizontalMargin, 0, -horizontalMargin, 0);
    if (textRect.width() <= 0)
        return;
    QString text = display.toString();
    // One line: line breaks in tags would otherwise stack lines in the row.
    for (QChar& c : text) {
        // Each break is replaced one for one, so a carriage return and line feed pair becomes two
        // spaces.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    const QFontMetrics metrics(option.font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, textRect.width());
    // The painter is shared with other cells, so its font and pen are put back afterwards.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(text_.isValid() ? text_ : option.palette.color(QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize MLTableViewCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Never measures the text: a size hint per row would read every row of
    // a large library.
    return {option.rect.width(), rowHeight(option.font)};
}

} // namespace kavio
