// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/CurrentEvent.h"

#include <QApplication>
#include <QMouseEvent>

namespace kavio {

namespace {

// Keeps one shared record of the latest input event. The application-wide filter fills it before
// the widget's handler runs, and the static getters read it, so it must be installed first.
struct State {
    QEvent::Type type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;
    QPointF global;
};

State& state()
{
    static State s;
    return s;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

CurrentEvent::CurrentEvent(QObject* parent)
    : QObject(parent)
{
}

void CurrentEvent::install()
{
    static CurrentEvent* filter = nullptr;
    // Repeated calls do nothing. A call before the application exists leaves the pointer null, so
    // a later one can still install.
    if (filter || !qApp)
        return;
    filter = new CurrentEvent(qApp);
    qApp->installEventFilter(filter);
}

QEvent::Type CurrentEvent::type() { return state().type; }
Qt::MouseButton CurrentEvent::button() { return state().button; }
QPointF CurrentEvent::globalPosition() { return state().global; }

bool CurrentEvent::eventFilter(QObject* watched, QEvent* event)
{
    // Only events addressed to widgets are input being dispatched; the copy
    // Qt sends to the window handle is seen first and counts the same.
    if (isInput(event->type()) && watched->isWidgetType()) {
        State& s = state();
        s.type = event->type();
        // Mouse and wheel events carry a position. Key and context menu events don't, so they
        // reset the button but keep the last position.
        if (auto* mouse = dynamic_cast<QSinglePointEvent*>(event)) {
            s.global = mouse->globalPosition();
            s.button = mouse->button();
        } else {
            s.button = Qt::NoButton;
        }
    }
    // False lets the event go on to its receiver.
    return false;
}

} // namespace kavio
