// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QRectF>

namespace kavio {

class SkinWidget;

// A skinned widget as screen readers see it: the role, name, description,
// checked state and press the widget declares (SkinWidget's accessible
// members), the name and description its owner set taking precedence.
// Pressing it runs what a click runs. Main thread.
class AccessibleSkinWidget : public QAccessibleWidget {
public:
    explicit AccessibleSkinWidget(SkinWidget* widget);

    SkinWidget* skinWidget() const;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // A rectangle in the widget's skin pixels, in screen coordinates (at
    // the widget's scale: twice as large at double size).
    QRect screenRect(const QRectF& skinRect) const;
};

} // namespace kavio
