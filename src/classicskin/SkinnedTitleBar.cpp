// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/SkinnedTitleBar.h"

#include "classicskin/Window.h"
#include "skin/BaseView.h"

#include <QEvent>

namespace kavio {

// Works out a title bar's state from its view's top-level window and passes it on to the buttons.
// QWidget::window() returns the widget itself when nothing hosts it, so a view equal to its own
// window counts as having none. The cast to Window tells skinned windows from other hosts:
// isDimmed and hideWindow fall back to plain Qt calls for those, while the shade functions report
// false or do nothing.
bool SkinnedTitleBar::hasWindow(const QWidget* view) { return view->window() != view; }

bool SkinnedTitleBar::isShaded(const QWidget* view)
{
    const auto* win = qobject_cast<const Window*>(view->window());
    return win && win->isShaded();
}

bool SkinnedTitleBar::isDimmed(const BaseView* view)
{
    if (!view->dimTitleBarWhenInactive || !hasWindow(view))
        return false;
    if (const auto* win = qobject_cast<const Window*>(view->window()))
        return !win->isKeyWindow();
    return !view->isActiveWindow();
}

void SkinnedTitleBar::updateButtons(const BaseView* view, std::initializer_list<Button*> buttons)
{
    const bool dimmed = isDimmed(view);
    for (Button* b : buttons) {
        b->inactive = dimmed;
        b->updateImages();
        b->update();
    }
}

void SkinnedTitleBar::toggleShade(QWidget* view)
{
    if (auto* win = qobject_cast<Window*>(view->window()))
        win->setShaded(!win->isShaded());
}

void SkinnedTitleBar::hideWindow(QWidget* view)
{
    if (!hasWindow(view))
        return;
    // setIsVisible also ends a wait begun by showLater(), so a later showIfWaiting() won't bring
    // the window back.
    if (auto* win = qobject_cast<Window*>(view->window()))
        win->setIsVisible(false);
    else
        view->window()->hide();
}

bool SkinnedTitleBar::isActivationEvent(const QEvent* event)
{
    const QEvent::Type t = event->type();
    return t == QEvent::ActivationChange || t == QEvent::WindowActivate || t == QEvent::WindowDeactivate;
}

} // namespace kavio
