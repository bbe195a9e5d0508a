// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QSplitter>

namespace kavio {

// The library window's content: the sidebar on the left, one pane on the
// right, side by side with a one-pixel divider. The sidebar is at least
// 200 pixels wide, keeps its width when the view is resized and is the only
// pane that can be collapsed; the right pane keeps at least 50 pixels.
// Main thread.
class MLSplitView : public QSplitter {
public:
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int paneMinimumWidth = 50;

    MLSplitView();

    // Adds the sidebar (first) and the right-hand pane (second).
    void setPanes(QWidget* sidebar, QWidget* pane);

    // The divider's colour; red until a style is applied.
    const QColor& divColor() const { return divColor_; }
    void setDivColor(const QColor& color);

protected:
    QSplitterHandle* createHandle() override;

private:
    QColor divColor_{Qt::red};
};

} // namespace kavio
