// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AccessibleSkinItem.h"

#include "skin/AccessibleSkinItemHost.h"

namespace kavio {

// Stands for one item of a skin control and answers screen readers by asking its host with the
// stored index. It keeps no copy of the item's data, so answers follow the host's present state.
// Text, position, state and actions are first checked with exists(), since a reader may hold the
// object after the item has gone.
AccessibleSkinItem::AccessibleSkinItem(AccessibleSkinItemHost* host, int index)
    : host_(host)
    , index_(index)
{
}

// The dropped flag is tested first, so a dropped item doesn't call its host here.
bool AccessibleSkinItem::isValid() const { return !dropped_ && host_->isValid(); }

// The host's item count can shrink: with three items left, index 3 no longer exists.
bool AccessibleSkinItem::exists() const { return isValid() && index_ < host_->itemCount(); }

QWindow* AccessibleSkinItem::window() const { return host_->window(); }

QAccessibleInterface* AccessibleSkinItem::parent() const { return host_; }

QString AccessibleSkinItem::text(QAccessible::Text t) const
{
    return exists() ? host_->itemText(index_, t) : QString();
}

QRect AccessibleSkinItem::rect() const { return exists() ? host_->screenRect(host_->itemRect(index_)) : QRect(); }

QAccessible::Role AccessibleSkinItem::role() const { return host_->itemRole(index_); }

QAccessible::State AccessibleSkinItem::state() const
{
    if (!exists()) {
        QAccessible::State gone;
        gone.invisible = true;
        return gone;
    }
    return host_->itemState(index_);
}

void* AccessibleSkinItem::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the action base is needed because the result is a void pointer, which must point
    // at that base and not at the start of the object.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList AccessibleSkinItem::actionNames() const
{
    return exists() ? host_->itemActionNames(index_) : QStringList();
}

void AccessibleSkinItem::doAction(const QString& actionName)
{
    // An action that arrives after the item has gone does nothing.
    if (exists())
        host_->doItemAction(index_, actionName);
}

} // namespace kavio
