// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QVariant>

class QAccessibleInterface;
class QObject;
class QString;

namespace kavio {

// The skinned widgets as screen readers see them, through Qt's
// accessibility (AT-SPI on Linux). install() adds the factory that gives
// every skinned widget its interface: the role, name, description, checked
// state and press each widget declares (SkinWidget), a slider's value
// (AccessibleSlider), and the parts of the clutter bar and the pop-up strips
// (AccessibleClutterBar, AccessiblePopupButton). The widgets tell what a
// reader hears through the notifications below when it changes; each costs
// one test while no accessibility client is active, and nothing is built or
// sent then. Main thread.
class SkinAccessibility {
public:
    // Installs the factory, once; call it after the application object
    // exists (Qt asks the factory installed last first, and the widgets'
    // own factory comes with the application object).
    static void install();
    // Whether an accessibility client (a screen reader) is listening.
    static bool isActive() { return QAccessible::isActive(); }

    // The name of `object`, or of its part `child`, changed (the text a
    // display shows, a window's title).
    static void nameChanged(QObject* object, int child = -1);
    // The value of a slider changed.
    static void valueChanged(QObject* object, const QVariant& value);
    // The checked state of a switch, or of its part `child`, changed.
    static void checkedChanged(QObject* object, int child = -1);
    // Part `child` of `object` took the keyboard focus.
    static void focusChanged(QObject* object, int child);
    // The number of parts of `object` changed (rows of a list): the parts
    // past the new end are dropped, and their readers told.
    static void partsChanged(QObject* object);

    // The interface of a skinned widget; null for any other object, and for
    // every class name but the object's own (Qt asks once per class of the
    // object's chain, most derived first, and the first ask decides).
    static QAccessibleInterface* create(const QString& className, QObject* object);
};

} // namespace kavio
