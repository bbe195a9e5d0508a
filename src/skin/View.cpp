// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/View.h"

#include "skin/CurrentEvent.h"

namespace kavio {

// Constructing a view installs CurrentEvent, which the release test later queries instead of being
// passed an event.
View::View(QWidget* parent)
    : SkinWidget(parent)
{
    CurrentEvent::install();
}

bool View::isMouseUpOrKeyUpEvent() const
{
    if (!window())
        return false;
    // The button matters only for mouse releases; any key's release counts.
    const QEvent::Type type = CurrentEvent::type();
    return (type == QEvent::MouseButtonRelease && CurrentEvent::button() == Qt::LeftButton) ||
           type == QEvent::KeyRelease;
}

} // namespace kavio
