// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AccessibleSkinItemHost.h"

namespace kavio {

class ClutterBar;

// The clutter bar as screen readers see it: a tool bar of its five items,
// the options menu, always on top (a switch), file info, double size (a
// switch) and the visualization menu, each pressed as a click on it.
// Main thread.
class AccessibleClutterBar : public AccessibleSkinItemHost {
public:
    explicit AccessibleClutterBar(ClutterBar* bar);

    ClutterBar* clutterBar() const;

    int itemCount() const override;
    QString itemText(int index, QAccessible::Text t) const override;
    QAccessible::Role itemRole(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRectF itemRect(int index) const override;
    QStringList itemActionNames(int index) const override;
    void doItemAction(int index, const QString& actionName) override;
    void pressItem(int index) override;

private:
    // The item's on state, for the two switches.
    std::optional<bool> itemChecked(int index) const;
};

} // namespace kavio
