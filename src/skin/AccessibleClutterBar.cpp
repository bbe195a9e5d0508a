// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AccessibleClutterBar.h"

#include "platform/StringTable.h"
#include "skin/ClutterBar.h"

#include <array>
#include <utility>

namespace kavio {

namespace {
// The items' names: the tables and keys of the texts the menus and the
// bar's hover feedback show for them.
const std::array<std::pair<const QString*, const char*>, ClutterBar::kItemCount> kItemNames{{
    {&StringTable::classicSkin, "ClutterBarOptionsMenuKey"},
    {&StringTable::main, "AlwaysOnTopTitleTopMenuItemKey"},
    {&StringTable::classicSkin, "ClutterBarFileBoxKey"},
    {&StringTable::main, "DoubleSizedTitleTopMenuItemKey"},
    {&StringTable::classicSkin, "ClutterBarVisMenuKey"},
}};
} // namespace

// Presents the clutter bar's painted items to screen readers, each addressed by its index. Names
// come from a fixed table in item order, while positions, switch states and presses go to the bar
// itself. Whether an item has an on state decides its role, its state flags and the action it
// offers, so these three agree.
AccessibleClutterBar::AccessibleClutterBar(ClutterBar* bar)
    : AccessibleSkinItemHost(bar)
{
}

// The cast holds because the constructor takes nothing but a ClutterBar.
ClutterBar* AccessibleClutterBar::clutterBar() const { return static_cast<ClutterBar*>(widget()); }

int AccessibleClutterBar::itemCount() const { return ClutterBar::kItemCount; }

QString AccessibleClutterBar::itemText(int index, QAccessible::Text t) const
{
    // Only names are given; other kinds of text and indexes outside the table give an empty
    // string.
    if (t != QAccessible::Name || index < 0 || index >= ClutterBar::kItemCount)
        return {};
    const auto& [table, key] = kItemNames[static_cast<std::size_t>(index)];
    return StringTable::text(*table, QString::fromLatin1(key));
}

// The indexes follow the rows of kItemNames: 1 is always on top and 3 is double size. If the items
// are reordered, both places must change.
std::optional<bool> AccessibleClutterBar::itemChecked(int index) const
{
    switch (index) {
    case 1:
        return clutterBar()->alwaysOnTopEnabled;
    case 3:
        return clutterBar()->doubleSizedEnabled;
    default:
        return std::nullopt;
    }
}

QAccessible::Role AccessibleClutterBar::itemRole(int index) const
{
    // Tests whether there is an on state, not whether it is on: a switch that is off is still a
    // check box.
    return itemChecked(index) ? QAccessible::CheckBox : QAccessible::PushButton;
}

QAccessible::State AccessibleClutterBar::itemState(int index) const
{
    // The host's general flags come first, and the switch flags are added to them.
    QAccessible::State s = AccessibleSkinItemHost::itemState(index);
    if (const std::optional<bool> checked = itemChecked(index)) {
        s.checkable = true;
        s.checked = *checked;
    }
    return s;
}

QRectF AccessibleClutterBar::itemRect(int index) const { return clutterBar()->itemRect(index); }

QStringList AccessibleClutterBar::itemActionNames(int index) const
{
    return {itemChecked(index) ? toggleAction() : pressAction()};
}

void AccessibleClutterBar::doItemAction(int index, const QString& actionName)
{
    // Either name presses the item, whichever of the two it offers; other names are ignored.
    if (actionName == pressAction() || actionName == toggleAction())
        pressItem(index);
}

void AccessibleClutterBar::pressItem(int index) { clutterBar()->pressItem(index); }

} // namespace kavio
