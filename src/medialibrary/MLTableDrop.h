// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMimeData;
class QObject;

namespace kavio {

// A drop proposed to a library table: what is dragged and where it would go.
struct MLTableDrop {
    enum class Position {
        above, // between rows: before `row`; `row` == the row count is past the last row
        on, // onto `row`
    };
    const QMimeData* mime = nullptr;
    int row = 0;
    Position position = Position::above;
    // The widget the drag started from when it started in this program;
    // none for drags from other programs.
    const QObject* source = nullptr;
};

} // namespace kavio
