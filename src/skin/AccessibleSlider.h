// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AccessibleSkinWidget.h"

namespace kavio {

class Slider;

// A skinned slider (or the playlist's scroll bar) as screen readers see it:
// its value, range and step are the slider's integer value (the scroll bar's
// counts rows from the top), and a reader's change, or its Increase and
// Decrease actions, move the knob as the arrow keys do: the action runs on
// the change and once more as on a release. Main thread.
class AccessibleSlider : public AccessibleSkinWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(Slider* slider);

    Slider* slider() const;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;
};

} // namespace kavio
