// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AccessibleSkinItemHost.h"

#include "skin/AccessibleSkinItem.h"
#include "skin/SkinWidget.h"

namespace kavio {

// Presents the numbered parts of a skinned widget as children in Qt's accessibility tree. child()
// builds an item on first request and registers it with QAccessible, which then owns it; items_
// keeps just the id under the part's index. Screen points reach the same items through childAt()
// and itemAt(). An item leaves by deleteAccessibleInterface(), either here or in
// dropItemsPastEnd(), which has to run after the parts become fewer.
AccessibleSkinItemHost::~AccessibleSkinItemHost()
{
    for (const auto& [index, id] : items_)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessible::State AccessibleSkinItemHost::itemState(int) const
{
    const QAccessible::State own = state();
    QAccessible::State s;
    s.invisible = own.invisible;
    s.offscreen = own.offscreen;
    return s;
}

std::optional<int> AccessibleSkinItemHost::itemAt(const QPointF& skinPoint) const
{
    // Where rectangles overlap, the lowest index wins.
    for (int i = 0, n = itemCount(); i < n; ++i)
        if (itemRect(i).contains(skinPoint))
            return i;
    return std::nullopt;
}

QStringList AccessibleSkinItemHost::itemActionNames(int) const { return {pressAction()}; }

void AccessibleSkinItemHost::doItemAction(int index, const QString& actionName)
{
    if (actionName == pressAction())
        pressItem(index);
}

int AccessibleSkinItemHost::childCount() const { return itemCount(); }

QAccessibleInterface* AccessibleSkinItemHost::child(int index) const
{
    // Tested against the present count, so an item kept for a part that has gone is not handed
    // out.
    if (index < 0 || index >= itemCount())
        return nullptr;
    auto found = items_.find(index);
    if (found == items_.end()) {
        auto* item = new AccessibleSkinItem(const_cast<AccessibleSkinItemHost*>(this), index);
        found = items_.emplace(index, QAccessible::registerAccessibleInterface(item)).first;
    }
    return QAccessible::accessibleInterface(found->second);
}

int AccessibleSkinItemHost::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const AccessibleSkinItem*>(child);
    // Anything that is not an item of this very host is left to the base class.
    if (!item || item->host() != this)
        return QAccessibleWidget::indexOfChild(child);
    return item->exists() ? item->index() : -1;
}

QAccessibleInterface* AccessibleSkinItemHost::childAt(int x, int y) const
{
    const SkinWidget* w = skinWidget();
    const std::optional<int> index = itemAt(w->toSkin(w->mapFromGlobal(QPointF(x, y))));
    return index ? child(*index) : nullptr;
}

void AccessibleSkinItemHost::dropItemsPastEnd()
{
    const int count = itemCount();
    // With 5 parts left, the entries from index 5 up go. The event needs a live interface, so it
    // is sent before the deletion.
    for (auto it = items_.lower_bound(count); it != items_.end();) {
        QAccessibleInterface* item = QAccessible::accessibleInterface(it->second);
        if (item && QAccessible::isActive()) {
            QAccessibleEvent gone(item, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&gone);
        }
        // The cast holds because child() is what fills items_, and it registers nothing but
        // AccessibleSkinItem.
        if (item)
            static_cast<AccessibleSkinItem*>(item)->drop();
        QAccessible::deleteAccessibleInterface(it->second);
        it = items_.erase(it);
    }
}

} // namespace kavio
