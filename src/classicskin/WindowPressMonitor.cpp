// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/WindowPressMonitor.h"

#include "classicskin/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

namespace kavio {

void WindowPressMonitor::install()
{
    // Made again for a new application (tests make several in turn); the
    // application owns it.
    static QPointer<WindowPressMonitor> monitor;
    if (monitor || !qApp)
        return;
    monitor = new WindowPressMonitor(qApp);
    qApp->installEventFilter(monitor);
}

bool WindowPressMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* window = qobject_cast<Window*>(widget->window());
    if (!window)
        return false;
    // The press is seen once per widget it propagates to; only the first
    // delivery, to the widget under the pointer, counts.
    QWidget* deepest = window->childAt(widget->mapTo(window, mouse->position().toPoint()));
    if (deepest != widget)
        return false;
    window->mouseDownMonitored(deepest);
    return false;
}

} // namespace kavio
