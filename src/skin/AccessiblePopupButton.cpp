// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AccessiblePopupButton.h"

#include "skin/PopupButton.h"

namespace kavio {

// Presents a pop-up strip's entries to screen readers as menu items. Each question about an entry
// is passed to the strip by index, and pressing one chooses it there.
AccessiblePopupButton::AccessiblePopupButton(PopupButton* strip)
    : AccessibleSkinItemHost(strip)
{
}

// The cast holds because the constructor accepts only a PopupButton.
PopupButton* AccessiblePopupButton::strip() const { return static_cast<PopupButton*>(widget()); }

int AccessiblePopupButton::itemCount() const { return strip()->itemCount(); }

QString AccessiblePopupButton::itemText(int index, QAccessible::Text t) const
{
    const std::vector<QString>& names = strip()->itemNames;
    // Checked against the list of names rather than itemCount(), so an entry without a name gives
    // empty text instead of reading past the end.
    if (t != QAccessible::Name || index < 0 || static_cast<std::size_t>(index) >= names.size())
        return {};
    return names[static_cast<std::size_t>(index)];
}

QAccessible::Role AccessiblePopupButton::itemRole(int) const { return QAccessible::MenuItem; }

QRectF AccessiblePopupButton::itemRect(int index) const { return strip()->itemRect(index); }

void AccessiblePopupButton::pressItem(int index) { strip()->chooseItem(index); }

} // namespace kavio
