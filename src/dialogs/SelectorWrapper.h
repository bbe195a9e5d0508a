// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QAbstractButton;
class QAction;

namespace kavio {

// Runs a closure when a menu action is triggered or a button is clicked,
// with the sender. The closure is owned by the sender; attaching another
// closure to the same sender replaces the first. Main thread.
class SelectorWrapper {
public:
    static void attach(QAction* action, std::function<void(QAction*)> closure);
    static void attach(QAbstractButton* button, std::function<void(QAbstractButton*)> closure);
};

} // namespace kavio
