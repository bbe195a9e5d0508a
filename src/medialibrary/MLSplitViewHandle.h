// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSplitterHandle>

namespace kavio {

class MLSplitView;

// The library split view's divider: filled with the split view's colour.
class MLSplitViewHandle : public QSplitterHandle {
public:
    explicit MLSplitViewHandle(MLSplitView* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kavio
