// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AccessibleSkinWidget.h"

#include "skin/SkinWidget.h"

#include <QPointer>

namespace kavio {

// Answers a screen reader by asking the skinned widget afresh on each call, so nothing here can go
// stale. Names, descriptions, checked state and presses come from the widget's accessible members,
// and QAccessibleWidget supplies what they do not cover. The static_cast in skinWidget() relies on
// this constructor accepting nothing but a SkinWidget.
AccessibleSkinWidget::AccessibleSkinWidget(SkinWidget* widget)
    : QAccessibleWidget(widget, widget->accessibleRole())
{
}

SkinWidget* AccessibleSkinWidget::skinWidget() const { return static_cast<SkinWidget*>(widget()); }

QAccessible::Role AccessibleSkinWidget::role() const { return skinWidget()->accessibleRole(); }

QString AccessibleSkinWidget::text(QAccessible::Text t) const
{
    const SkinWidget* w = skinWidget();
    switch (t) {
    case QAccessible::Name:
        return w->accessibleName().isEmpty() ? w->accessibleText() : w->accessibleName();
    case QAccessible::Description:
        return w->accessibleDescription().isEmpty() ? w->accessibleDetail() : w->accessibleDescription();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleSkinWidget::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // A view that hands the keys to another widget is not the one focused.
    if (widget()->focusProxy())
        s.focused = false;
    // No value means the widget cannot be checked at all; a value of false means checkable but
    // unchecked.
    if (const std::optional<bool> checked = skinWidget()->accessibleChecked()) {
        s.checkable = true;
        s.checked = *checked;
    }
    return s;
}

QStringList AccessibleSkinWidget::actionNames() const
{
    QStringList names;
    // A widget with a checked state offers toggle in place of press, though doAction() accepts
    // either name for it.
    if (skinWidget()->isAccessiblyPressable())
        names << (skinWidget()->accessibleChecked() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void AccessibleSkinWidget::doAction(const QString& actionName)
{
    SkinWidget* w = skinWidget();
    if (w->isAccessiblyPressable() && (actionName == pressAction() || actionName == toggleAction())) {
        w->pressAccessibly();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QRect AccessibleSkinWidget::screenRect(const QRectF& skinRect) const
{
    const SkinWidget* w = skinWidget();
    const int s = w->scale();
    // At scale 2 a skin rectangle at (10, 4) of 9 x 9 becomes (20, 8) of 18 x 18. Fractional edges
    // are rounded outwards, so the part stays wholly covered.
    const QRect local = QRectF(skinRect.topLeft() * s, skinRect.size() * s).toAlignedRect();
    return {w->mapToGlobal(local.topLeft()), local.size()};
}

} // namespace kavio
