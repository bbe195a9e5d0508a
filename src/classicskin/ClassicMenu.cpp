/*
 * Ties checkable menu items to windows by comparing the item's text with the window's title.
 * setWindows() supplies the windows and addWindowItem() the items; the two are matched only when
 * an item is chosen or the menu is about to show. An item whose text matches no window therefore
 * does nothing and stays unticked.
 */
#include "classicskin/ClassicMenu.h"

#include "classicskin/Window.h"
#include "platform/StringTable.h"
#include "skin/SkinnedWindowRegistry.h"

namespace kavio {

ClassicMenu::ClassicMenu(QWidget* parent)
    : QMenu(StringTable::text(StringTable::classicSkin, QStringLiteral("WindowsTopMenuKey")), parent)
{
    connect(this, &QMenu::aboutToShow, this, &ClassicMenu::validateItems);
}

void ClassicMenu::setWindows(Window* mainWindow, const std::vector<Window*>& windows)
{
    mainWindow_ = mainWindow;
    // Held as QPointers, which turn null when a window is destroyed; hence the null tests in the
    // loops.
    windows_.assign(windows.begin(), windows.end());
}

QAction* ClassicMenu::addWindowItem(const QString& title)
{
    QAction* item = addAction(title);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, item] { handleShowHideWindow(item); });
    return item;
}

void ClassicMenu::handleShowHideWindow(QAction* item)
{
    for (const QPointer<Window>& window : windows_) {
        // Each window flips its own state, so of two with the same title, one shown and one
        // hidden, the two swap.
        if (window && window->windowTitle() == item->text())
            window->setIsVisible(!window->isShownOnScreen());
    }
}

void ClassicMenu::validateItems()
{
    // Without a main window the items stay enabled.
    const bool enabled = !(mainWindow_ && SkinnedWindowRegistry::isMinimized(mainWindow_));
    for (QAction* item : actions()) {
        bool shown = false;
        // One shown window of the title is enough for a tick.
        for (const QPointer<Window>& window : windows_)
            shown = shown || (window && window->windowTitle() == item->text() && window->isShownOnScreen());
        item->setChecked(shown);
        item->setEnabled(enabled);
    }
}

} // namespace kavio
