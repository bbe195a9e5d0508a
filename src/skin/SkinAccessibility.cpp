// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinAccessibility.h"

#include "skin/AccessibleClutterBar.h"
#include "skin/AccessiblePopupButton.h"
#include "skin/AccessibleSkinItemHost.h"
#include "skin/AccessibleSlider.h"
#include "skin/ClutterBar.h"
#include "skin/PopupButton.h"
#include "skin/Slider.h"

#include <QString>

namespace kavio {

void SkinAccessibility::install()
{
    // The static's initialiser runs on the first call only, so calling install() again does not
    // register the factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(&SkinAccessibility::create);
        return true;
    }();
    (void)installed;
}

QAccessibleInterface* SkinAccessibility::create(const QString& className, QObject* object)
{
    // The null test has to come first, because the name comparison already reads the object's
    // meta-object.
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // The specific types are tried before SkinWidget: a slider that is also a SkinWidget would
    // otherwise get the plain interface, without its value.
    if (auto* slider = qobject_cast<Slider*>(object))
        return new AccessibleSlider(slider);
    if (auto* bar = qobject_cast<ClutterBar*>(object))
        return new AccessibleClutterBar(bar);
    if (auto* strip = qobject_cast<PopupButton*>(object))
        return new AccessiblePopupButton(strip);
    if (auto* widget = qobject_cast<SkinWidget*>(object))
        return new AccessibleSkinWidget(widget);
    return nullptr;
}

void SkinAccessibility::nameChanged(QObject* object, int child)
{
    if (!isActive())
        return;
    // The event speaks for the object as a whole unless a child index of 0 or more is set on it.
    QAccessibleEvent event(object, QAccessible::NameChanged);
    if (child >= 0)
        event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void SkinAccessibility::valueChanged(QObject* object, const QVariant& value)
{
    if (!isActive())
        return;
    QAccessibleValueChangeEvent event(object, value);
    QAccessible::updateAccessibility(&event);
}

void SkinAccessibility::checkedChanged(QObject* object, int child)
{
    if (!isActive())
        return;
    // This State is a mask of what changed, not the new state, so checked is true here even when a
    // switch goes off. The reader asks the interface for the current value.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(object, changed);
    if (child >= 0)
        event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void SkinAccessibility::focusChanged(QObject* object, int child)
{
    if (!isActive())
        return;
    QAccessibleEvent event(object, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void SkinAccessibility::partsChanged(QObject* object)
{
    if (!isActive())
        return;
    // The cast gives null both when there is no interface and when the interface is not a host of
    // parts, so calling this for a widget without parts does nothing.
    if (auto* host = dynamic_cast<AccessibleSkinItemHost*>(QAccessible::queryAccessibleInterface(object)))
        host->dropItemsPastEnd();
}

} // namespace kavio
