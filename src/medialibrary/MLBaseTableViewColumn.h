#pragma once

#include <QString>

namespace kavio {

// One column a library table wants. A view's cellText hook is asked by the
// column's index in the view's column list, so the base never learns what a
// row holds.
struct MLBaseTableViewColumn {
    QString columnId; // stable identifier: saved column orders and sort keys use it
    QString title;    // header title, already translated
    int width = 100;  // initial width in pixels
};

} // namespace kavio
