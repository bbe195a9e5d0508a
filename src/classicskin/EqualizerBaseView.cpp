// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/EqualizerBaseView.h"

#include "classicskin/ControlNames.h"
#include "classicskin/SkinnedTitleBar.h"
#include "classicskin/Window.h"
#include "skin/AniCursor.h"

#include <QPainter>
#include <QPointer>

namespace kavio {

// Supplies what both equalizer forms share: the places and actions of the shade and close buttons,
// the choice of title bar, and its redraw when the activation changes. The subclasses cut their
// own sprites in reloadSkin first and then call the one here, which refreshes the buttons and
// schedules the repaint.
EqualizerBaseView::EqualizerBaseView(QWidget* parent)
    : BaseView(parent)
    , closeButton(new Button(this))
    , shadeButton(new Button(this))
{
    ControlNames::name(closeButton, ControlNames::Control::close);
    ControlNames::name(shadeButton, ControlNames::Control::shade);
}

void EqualizerBaseView::addSubview(QWidget* view)
{
    view->raise();
    view->show();
}

void EqualizerBaseView::setupViews()
{
    // The actions hold a QPointer rather than a bare this, so a press that arrives after the view
    // is destroyed finds null and does nothing.
    QPointer<EqualizerBaseView> self(this);
    shadeButton->setFrame(254, 3, 9, 9);
    shadeButton->action = [self](Button*) {
        if (self)
            SkinnedTitleBar::toggleShade(self);
    };
    addSubview(shadeButton);
    closeButton->setFrame(264, 3, 9, 9);
    closeButton->action = [self](Button*) {
        if (self)
            SkinnedTitleBar::hideWindow(self);
    };
    addSubview(closeButton);
}

void EqualizerBaseView::reloadSkin()
{
    closeButton->setAniCursor(skin().cursor(QStringLiteral("EQClose")));
    updateTitleBarButtons();
    BaseView::reloadSkin();
}

void EqualizerBaseView::updateTitleBarButtons()
{
    SkinnedTitleBar::updateButtons(this, {closeButton, shadeButton});
    update();
}

const Sprite& EqualizerBaseView::currentTitleBar() const
{
    return SkinnedTitleBar::isDimmed(this) ? normalDimmedTitleBar : normalTitleBar;
}

bool EqualizerBaseView::event(QEvent* event)
{
    // Refreshes the buttons and title bar, then still hands the event to BaseView, so its own
    // handling isn't cut off.
    if (SkinnedTitleBar::isActivationEvent(event))
        updateTitleBarButtons();
    return BaseView::event(event);
}

void EqualizerBaseView::drawTitleBar(QPainter& painter) { currentTitleBar().draw(painter, QPointF(0, 0)); }

void EqualizerBaseView::draw(QPainter& painter) { drawTitleBar(painter); }

} // namespace kavio
