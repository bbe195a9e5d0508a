// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AccessibleSkinItemHost.h"

namespace kavio {

class PopupButton;

// A pop-up strip of the playlist window as screen readers see it: a menu
// button, named by its owner, that opens and closes the strip, whose items
// are its menu items (named by PopupButton::itemNames), each picked as a
// click on it picks it. Main thread.
class AccessiblePopupButton : public AccessibleSkinItemHost {
public:
    explicit AccessiblePopupButton(PopupButton* strip);

    PopupButton* strip() const;

    int itemCount() const override;
    QString itemText(int index, QAccessible::Text t) const override;
    QAccessible::Role itemRole(int index) const override;
    QRectF itemRect(int index) const override;
    void pressItem(int index) override;
};

} // namespace kavio
