// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QKeyEvent;

namespace kavio {

// Keeps the edit keys of text fields for the fields: while a QLineEdit has
// the focus, Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+Z and Ctrl+A go to it (cut, copy,
// paste, undo, select all) even when a menu action has the same shortcut.
// Other modifiers besides Ctrl are not looked at, but Shift makes another
// key (Ctrl+Shift+Z is not undo). Installed once on the application; main
// thread.
class TextFieldEditKeys : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the running application (once; later calls do
    // nothing).
    static void install();

    // Whether `event` is one of the five edit keys.
    static bool isEditKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace kavio
