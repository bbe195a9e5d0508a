// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace kavio {

// Paints the cells of the library's lists (tables and the sidebar): the row
// background, or the selection colour on selected rows, and the cell's
// display text as plain text on one line, cut off with an ellipsis at the
// end, 5 pixels in from each side. Text never changes colour with the
// selection, and outside text is never read as markup. Main thread.
class MLTableViewCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int horizontalMargin = 5;
    static constexpr int verticalMargin = 2;

    explicit MLTableViewCell(QObject* parent = nullptr);

    void setColors(const QColor& background, const QColor& text, const QColor& selection);
    QColor backgroundColor() const { return background_; }
    QColor textColor() const { return text_; }
    QColor selectionColor() const { return selection_; }

    // Row height for a font: the font's line height and the margins.
    static int rowHeight(const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor background_;
    QColor text_;
    QColor selection_;
};

} // namespace kavio
