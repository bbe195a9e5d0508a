// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTableHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace kavio {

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
