// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTableHeaderView.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionHeader>

namespace kavio {

// Paints the sections in a background and a text colour held here, and leaves the painting to
// QHeaderView while the background colour is invalid. setColors stores the pair, copies it into
// the palette for the area no section covers, and asks for a repaint; paintSection then reads the
// pair each time Qt wants a section drawn. Measuring is separate from the colours:
// sectionSizeFromContents passes the model's header data and the font's metrics to the style.
MLTableHeaderView::MLTableHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void MLTableHeaderView::setColors(const QColor& background, const QColor& text)
{
    background_ = background;
    text_ = text;
    // The strip right of the last column too.
    QPalette colors = palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        colors.setColor(role, background);
    colors.setColor(QPalette::ButtonText, text);
    setPalette(colors);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->update();
}

QSize MLTableHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    // A section fits its title in the header's own font, as it is painted.
    // Qt's measures every title in bold, for a highlighted section, which
    // these never draw: a face loaded and kept only for measuring.
    const QAbstractItemModel* items = model();
    if (!items)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // Polishing can still change the font, so it has to happen before fontMetrics() is read below.
    ensurePolished();
    // A size given by the model wins over measuring the title.
    if (const QVariant hint = items->headerData(logicalIndex, orientation(), Qt::SizeHintRole); hint.isValid())
        return hint.toSize();
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    option.section = logicalIndex;
    const QVariant font = items->headerData(logicalIndex, orientation(), Qt::FontRole);
    option.fontMetrics = font.canConvert<QFont>() ? QFontMetrics(qvariant_cast<QFont>(font)) : fontMetrics();
    option.text = items->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const QVariant decoration = items->headerData(logicalIndex, orientation(), Qt::DecorationRole);
    option.icon = qvariant_cast<QIcon>(decoration);
    if (option.icon.isNull())
        option.icon = qvariant_cast<QPixmap>(decoration);
    // Room for the arrow is asked for on whichever section is measured, not just the sorted one,
    // so the width wanted stays the same when the sort moves to another column.
    if (isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

void MLTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!background_.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    painter->fillRect(rect, background_);
    const QColor text = text_.isValid() ? text_ : palette().color(QPalette::ButtonText);
    QColor line = text;
    line.setAlpha(90);
    painter->setPen(line);
    painter->drawLine(rect.topRight(), rect.bottomRight());

    // The title's right limit, moved left when the arrow is drawn. For a section from x 0 to 99 it
    // is 95, and the title gets 91 pixels; with the arrow, centred on 92 and reaching from 89 to
    // 95, the limit becomes 85 and the title gets 81.
    int right = rect.right() - 4;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // A small filled triangle: up for ascending, down for descending.
        const int size = 6;
        const int cx = rect.right() - 4 - size / 2;
        const int cy = rect.center().y();
        QPolygon arrow;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            arrow << QPoint(cx - size / 2, cy + size / 4) << QPoint(cx + size / 2, cy + size / 4)
                  << QPoint(cx, cy - size / 2);
        else
            arrow << QPoint(cx - size / 2, cy - size / 4) << QPoint(cx + size / 2, cy - size / 4)
                  << QPoint(cx, cy + size / 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(text);
        painter->drawPolygon(arrow);
        right -= size + 4;
    }
    const QRect textRect(rect.left() + 4, rect.top(), right - rect.left() - 4, rect.height());
    // A section dragged very narrow leaves no room, or a negative width, and shows no title.
    if (textRect.width() > 0) {
        const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        painter->setPen(text);
        painter->setFont(font());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

} // namespace kavio
