// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/MLStyle.h"

#include <QWidget>

class QLabel;

namespace kavio {

// The placeholder pane for sidebar rows without content: the style's
// background with one centred line. The library controller sets its style
// and the label's colour and font. Main thread.
class MLComingSoonView : public QWidget {
public:
    MLComingSoonView();

    QLabel* label() const { return label_; }
    const MLStyle& style() const { return style_; }
    void setStyle(const MLStyle& style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MLStyle style_;
    QLabel* label_;
};

} // namespace kavio
