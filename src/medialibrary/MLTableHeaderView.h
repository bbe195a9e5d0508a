// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QHeaderView>

namespace kavio {

// The column header of the library tables: each section painted in the
// header colours of the skin (once they are set; until then the platform
// draws it), its title as plain text cut off at the end, and the sort
// arrow on the sorted column. Main thread.
class MLTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MLTableHeaderView(QWidget* parent = nullptr);

    void setColors(const QColor& background, const QColor& text);
    QColor backgroundColor() const { return background_; }
    QColor textColor() const { return text_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QColor background_;
    QColor text_;
};

} // namespace kavio
