// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Button.h"

#include <QWidget>

#include <initializer_list>

namespace kavio {

class BaseView;

// What the title bars of the player and equalizer views share: whether the
// view's window is the active one, whether its bar is drawn dimmed, and the
// title-bar buttons' inactive flag that follows it. Main thread.
class SkinnedTitleBar {
public:
    // The view is in a skinned or other window (not shown on its own).
    static bool hasWindow(const QWidget* view);
    // The view's window is a skinned window whose shade mode is on.
    static bool isShaded(const QWidget* view);
    // Dimmed: dimming on, the view in a window, and that window not active.
    static bool isDimmed(const BaseView* view);
    // Sets each button's inactive flag to the dimmed test and refreshes it.
    static void updateButtons(const BaseView* view, std::initializer_list<Button*> buttons);
    // Inverts the shade mode of the view's skinned window, if it has one.
    static void toggleShade(QWidget* view);
    // Hides the view's window (a skinned one tells its hidden handler);
    // nothing for a view in no window.
    static void hideWindow(QWidget* view);
    // True for the events that tell a widget its window's activation changed.
    static bool isActivationEvent(const QEvent* event);
};

} // namespace kavio
