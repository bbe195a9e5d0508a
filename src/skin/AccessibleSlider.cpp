// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AccessibleSlider.h"

#include "skin/Slider.h"

#include <algorithm>
#include <cmath>

namespace kavio {

// Exposes a skin slider's integer value and range through Qt's value interface, and turns reader
// changes into the slider's own user-input calls. Actions other than increase and decrease go on
// to AccessibleSkinWidget.
AccessibleSlider::AccessibleSlider(Slider* slider)
    : AccessibleSkinWidget(slider)
{
}

Slider* AccessibleSlider::slider() const { return static_cast<Slider*>(widget()); }

void* AccessibleSlider::interface_cast(QAccessible::InterfaceType type)
{
    // The cast selects the right base subobject; a plain this would lose that adjustment when
    // turned into void*.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return AccessibleSkinWidget::interface_cast(type);
}

QStringList AccessibleSlider::actionNames() const
{
    return QStringList{increaseAction(), decreaseAction()} + AccessibleSkinWidget::actionNames();
}

void AccessibleSlider::doAction(const QString& actionName)
{
    if (actionName == increaseAction())
        slider()->stepByUser(1);
    else if (actionName == decreaseAction())
        slider()->stepByUser(-1);
    else
        AccessibleSkinWidget::doAction(actionName);
}

QVariant AccessibleSlider::currentValue() const
{
    // A scroll bar with nothing to scroll has a maximum below its minimum.
    return std::clamp(slider()->integerValue(), minimumValue().toInt(), maximumValue().toInt());
}

void AccessibleSlider::setCurrentValue(const QVariant& value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    // NaN and infinity stop here, since NaN would pass through the clamp and have no int to
    // become.
    if (!ok || !std::isfinite(v))
        return;
    // Clamped while still a double, so a huge request cannot overflow the cast below. 2.5 rounds
    // to 3.
    const double clamped = std::clamp(std::round(v), minimumValue().toDouble(), maximumValue().toDouble());
    slider()->setIntegerValueByUser(static_cast<int>(clamped));
}

QVariant AccessibleSlider::maximumValue() const
{
    // Never below the minimum, as std::clamp requires: a range of 0 to -1 reports 0 for both ends
    // and for the value.
    return static_cast<int>(std::max(slider()->minValue(), slider()->maxValue()));
}

QVariant AccessibleSlider::minimumValue() const { return static_cast<int>(slider()->minValue()); }

QVariant AccessibleSlider::minimumStepSize() const { return slider()->integerStep(); }

} // namespace kavio
