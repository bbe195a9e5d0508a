// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <span>
#include <vector>

namespace kavio {

// One column a library table wants. A view's cellText hook is asked by the
// column's index in the view's column list, so the base never learns what a
// row holds.
struct MLBaseTableViewColumn {
    // A view's fixed column table: the identifier, the key of the title in
    // the library's string table, the initial width.
    struct Entry {
        const char* id;
        const char* titleKey;
        int width;
    };

    QString columnId; // stable identifier: saved column orders and sort keys use it
    QString title; // header title, already translated
    int width = 100; // initial width in pixels

    // The columns of a fixed table, in its order, with their titles looked
    // up. Main thread.
    static std::vector<MLBaseTableViewColumn> fromEntries(std::span<const Entry> entries);
};

} // namespace kavio
