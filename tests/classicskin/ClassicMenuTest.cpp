/*
 * Checks that the windows menu and its windows stay in step, using test windows on a fake window
 * system. The menu is given its windows first and then an item for each title. Triggering an item
 * switches the window with that title, and validateItems() copies the windows' visibility into the
 * ticks. The second test destroys a window that the menu still lists and uses its item.
 */
#include "classicskin/ClassicMenu.h"

#include "FakeWindowSystem.h"
#include "TestWindows.h"

#include <gtest/gtest.h>

#include <memory>

namespace kavio::test {
namespace {

TEST(ClassicMenuTest, ItemsShowHideAndTickTheirWindows)
{
    FakeWindowSystem system;
    std::vector<std::unique_ptr<TestWindow>> owned;
    std::vector<Window*> windows;
    std::vector<bool> told;
    for (const char* title : {"Main", "Playlist", "Equalizer"}) {
        owned.push_back(std::make_unique<TestWindow>(QString::fromLatin1(title), &system));
        owned.back()->setWindowTitle(QString::fromLatin1(title));
        owned.back()->hiddenHandler = [&told](bool visible) { told.push_back(visible); };
        windows.push_back(owned.back().get());
    }
    // The silent call shows a window without its handler, so `told` stays empty until an item is
    // chosen.
    owned[0]->setIsVisibleSilently(true);
    owned[2]->setIsVisibleSilently(true);

    ClassicMenu menu;
    EXPECT_EQ(menu.title(), "Windows");
    menu.setWindows(windows[0], windows);
    for (Window* w : windows)
        menu.addWindowItem(w->windowTitle());
    ASSERT_EQ(menu.actions().size(), 3);

    // The ticks are read after a call to validateItems(), both here and after the two triggers.
    menu.validateItems();
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[1]->isChecked());
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_TRUE(menu.actions()[1]->isEnabled());

    // Choosing an item flips its window through the handler-calling path.
    menu.actions()[1]->trigger();
    EXPECT_TRUE(owned[1]->isShownOnScreen());
    menu.actions()[2]->trigger();
    EXPECT_FALSE(owned[2]->isShownOnScreen());
    // The playlist was shown and then the equalizer hidden, each reported once and in that order.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    menu.validateItems();
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    EXPECT_FALSE(menu.actions()[2]->isChecked());
}

TEST(ClassicMenuTest, AGoneWindowIsSkipped)
{
    FakeWindowSystem system;
    auto main = std::make_unique<TestWindow>("Main", &system);
    main->setWindowTitle("Main");
    auto other = std::make_unique<TestWindow>("Other", &system);
    other->setWindowTitle("Other");
    ClassicMenu menu;
    menu.setWindows(main.get(), {main.get(), other.get()});
    QAction* item = menu.addWindowItem("Other");
    // The menu was given a plain pointer to this window. Neither the trigger nor the validation
    // may touch it now, and the item of a window that is gone counts as not ticked.
    other.reset();
    item->trigger();
    menu.validateItems();
    EXPECT_FALSE(item->isChecked());
}

} // namespace
} // namespace kavio::test
