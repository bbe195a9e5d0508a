// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ClassicMenu.h"

#include "platform/StringTable.h"
#include "skin/SkinnedWindowRegistry.h"

#include <QAction>
#include <QWidget>

namespace kavio {

// Builds a menu of checkable items that are tied to the skinned windows only by their text.
// Opening the menu runs validateMenuItem on each item, which refreshes marks and enabling.
// Choosing an item runs handleShowHideWindow, which looks the windows up again and switches them
// through setVisible_. The registry is asked anew each time, so a renamed window no longer matches
// its old item.
ClassicMenu::ClassicMenu(QWidget* parent)
    : QMenu(parent)
    , setVisible_([](QWidget* window, bool visible) { window->setVisible(visible); })
{
    setTitle(StringTable::text(StringTable::classicSkin, QStringLiteral("WindowsTopMenuKey")));
    connect(this, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : actions())
            item->setEnabled(validateMenuItem(item));
    });
    // A disabled QAction can't be triggered, not even by its shortcut, so the state set for
    // display is undone here. handleShowHideWindow makes its own check.
    connect(this, &QMenu::aboutToHide, this, [this] {
        for (QAction* item : actions())
            item->setEnabled(true);
    });
}

QAction* ClassicMenu::addWindowItem(const QWidget* window)
{
    QAction* item = addAction(window ? window->windowTitle() : QString());
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, item] {
        // Qt flips a checkable item when it is chosen; the mark follows the
        // windows instead, at the next validation.
        item->setChecked(!item->isChecked());
        handleShowHideWindow(item);
    });
    return item;
}

void ClassicMenu::addWindowItems()
{
    for (QWidget* window : appWindows())
        addWindowItem(window);
}

std::vector<QWidget*> ClassicMenu::appWindows() { return SkinnedWindowRegistry::instance().windows(); }

bool ClassicMenu::itemsEnabled()
{
    const QWidget* main = SkinnedWindowRegistry::instance().mainWindow();
    return main && !SkinnedWindowRegistry::isMinimized(main);
}

void ClassicMenu::handleShowHideWindow(QAction* item)
{
    if (!item || !itemsEnabled())
        return;
    // Decide every window's new state first: showing one may change another.
    std::vector<std::pair<QWidget*, bool>> changes;
    // Each match flips from its own state: of two windows with one title, one shown and one
    // hidden, the two swap.
    for (QWidget* window : appWindows()) {
        if (window->windowTitle() == item->text())
            changes.emplace_back(window, !SkinnedWindowRegistry::isShown(window));
    }
    for (const auto& [window, visible] : changes)
        setVisible_(window, visible);
}

bool ClassicMenu::validateMenuItem(QAction* item) const
{
    // Stays unset when no title matches, which leaves the item's mark as it was.
    std::optional<bool> shown;
    for (QWidget* window : appWindows()) {
        if (window->windowTitle() == item->text())
            shown = SkinnedWindowRegistry::isShown(window);
    }
    if (shown)
        item->setChecked(*shown);
    return itemsEnabled();
}

} // namespace kavio
