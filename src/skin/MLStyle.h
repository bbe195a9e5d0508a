// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace kavio {

// The media library window's colours, taken from the skin (MLMapper).
struct MLStyle {
    QColor backgroundColor;
    QColor textColor;
    QColor selectedColor;
    QColor dividerColor;
    QColor listviewHeaderBackgroundColor;
    QColor listviewHeaderTextColor;
    QColor windowBackgroundColor;
};

} // namespace kavio
