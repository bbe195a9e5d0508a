// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>

namespace kavio {

// Records the input event being dispatched (its type and global position),
// so code run from inside an event handler can tell a finished drag or key
// press from intermediate changes, and place context menus. Installed once
// on the application; the event is still delivered. Main thread.
class CurrentEvent : public QObject {
    Q_OBJECT
public:
    static void install();

    // The type of the input event being dispatched (or of the last one);
    // QEvent::None before the first.
    static QEvent::Type type();
    static Qt::MouseButton button();
    // Global position of the last pointer event.
    static QPointF globalPosition();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CurrentEvent(QObject* parent);
};

} // namespace kavio
