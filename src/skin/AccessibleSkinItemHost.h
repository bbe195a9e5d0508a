// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AccessibleSkinWidget.h"

#include <QStringList>

#include <map>
#include <optional>

namespace kavio {

// A skinned widget whose parts are no widgets of their own (the clutter
// bar's items, a pop-up strip's items, the playlist's rows): screen readers
// see each part as a child (AccessibleSkinItem) that the subclass describes
// by its index. A child is made when it is first asked for and kept until
// the widget goes or its index falls past the end (dropItemsPastEnd).
// Main thread.
class AccessibleSkinItemHost : public AccessibleSkinWidget {
public:
    using AccessibleSkinWidget::AccessibleSkinWidget;
    ~AccessibleSkinItemHost() override;
    AccessibleSkinItemHost(const AccessibleSkinItemHost&) = delete;
    AccessibleSkinItemHost& operator=(const AccessibleSkinItemHost&) = delete;

    // The parts, by index from 0.
    virtual int itemCount() const = 0;
    virtual QString itemText(int index, QAccessible::Text t) const = 0;
    virtual QAccessible::Role itemRole(int index) const = 0;
    // What every part shares: shown while the widget is.
    virtual QAccessible::State itemState(int index) const;
    // Where the part is, in the widget's skin pixels.
    virtual QRectF itemRect(int index) const = 0;
    // The part at a point in the widget's skin pixels; none between parts.
    virtual std::optional<int> itemAt(const QPointF& skinPoint) const;
    // A part's actions: by default one press, doing what a click on it does.
    virtual QStringList itemActionNames(int index) const;
    virtual void doItemAction(int index, const QString& actionName);
    virtual void pressItem(int index) = 0;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Drops the children whose part is gone, telling the readers.
    void dropItemsPastEnd();

private:
    mutable std::map<int, QAccessible::Id> items_;
};

} // namespace kavio
