// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ClassicMenu.h"
#include "skin/SkinnedWindowRegistry.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>

#include <memory>
#include <vector>

namespace kavio {
namespace {

// Three skinned windows (the first the main one) plus a dialog that is no
// skinned window and shares a title with one of them.
class ClassicMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is one object for the whole process, so entries left by an earlier test
        // would turn up as extra menu items.
        SkinnedWindowRegistry::instance().clear();
        for (const char* title : {"Main", "Equalizer", "Playlist"}) {
            windows.push_back(std::make_unique<QWidget>());
            windows.back()->setWindowTitle(QString::fromLatin1(title));
            // The window is already in the vector here, so the size is 1 only for the first one,
            // which makes "Main" the main window.
            SkinnedWindowRegistry::instance().add(windows.back().get(), windows.size() == 1);
            windows.back()->show();
        }
        dialog.setWindowTitle(QStringLiteral("Equalizer"));
        dialog.show();
        // Comes last because the items are made from the windows registered and titled above.
        menu.addWindowItems();
    }
    // Runs before the fixture's members are destroyed, so the registry is emptied while the
    // windows still exist.
    void TearDown() override { SkinnedWindowRegistry::instance().clear(); }

    // Returns the first action with that text, or null if there is none.
    QAction* item(const QString& title) const
    {
        for (QAction* a : menu.actions())
            if (a->text() == title)
                return a;
        return nullptr;
    }

    std::vector<std::unique_ptr<QWidget>> windows;
    QWidget dialog;
    ClassicMenu menu;
};

TEST_F(ClassicMenuTest, HasTheWindowsTitleAndOneItemPerSkinnedWindowInOrder)
{
    EXPECT_EQ(menu.title(), QStringLiteral("Windows"));
    QStringList titles;
    for (QAction* a : menu.actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Main", "Equalizer", "Playlist"}));
}

TEST_F(ClassicMenuTest, ChoosingAnItemHidesAndShowsItsWindowOnly)
{
    QAction* eq = item(QStringLiteral("Equalizer"));
    ASSERT_NE(eq, nullptr);
    eq->trigger();
    EXPECT_FALSE(windows[1]->isVisible());
    EXPECT_TRUE(dialog.isVisible()) << "a window that is not skinned is never toggled";
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(menu.validateMenuItem(eq));
    EXPECT_FALSE(eq->isChecked());

    eq->trigger();
    EXPECT_TRUE(windows[1]->isVisible());
    // Called for its side effect: it brings the check mark in line with the window's visibility.
    menu.validateMenuItem(eq);
    EXPECT_TRUE(eq->isChecked());
}

TEST_F(ClassicMenuTest, WindowsOfTheSameTitleAreToggledTogether)
{
    // Renamed after the menu was built, so the match uses the titles at the time of the click, not
    // those stored when the items were added.
    windows[2]->setWindowTitle(QStringLiteral("Equalizer"));
    menu.handleShowHideWindow(item(QStringLiteral("Equalizer")));
    EXPECT_FALSE(windows[1]->isVisible());
    EXPECT_FALSE(windows[2]->isVisible());
}

TEST_F(ClassicMenuTest, TheOwnSwitchOfTheWindowsIsUsed)
{
    std::vector<std::pair<QWidget*, bool>> calls;
    menu.setVisibilitySetter([&](QWidget* w, bool visible) { calls.emplace_back(w, visible); });
    menu.handleShowHideWindow(item(QStringLiteral("Playlist")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, windows[2].get());
    // The window is visible, so the toggle asks for false, and the setter gets the call in place
    // of a direct hide.
    EXPECT_FALSE(calls[0].second);
}

TEST_F(ClassicMenuTest, WhileTheMainWindowIsMinimisedItemsAreDisabledAndDoNothing)
{
    // Hidden first, so that a check mark or a toggle that wrongly went through would be visible in
    // the checks below.
    windows[1]->hide();
    windows[0]->setWindowState(Qt::WindowMinimized);
    QAction* eq = item(QStringLiteral("Equalizer"));
    EXPECT_FALSE(menu.validateMenuItem(eq));
    EXPECT_FALSE(eq->isChecked()) << "the check marks still follow the windows";
    emit menu.aboutToShow();
    EXPECT_FALSE(eq->isEnabled());
    emit menu.aboutToHide();
    EXPECT_TRUE(eq->isEnabled());
    // The item is enabled again by now, so Qt does deliver the trigger; the handler itself has to
    // refuse because the main window is still minimised.
    eq->trigger();
    EXPECT_FALSE(windows[1]->isVisible()) << "a shortcut fired while disabled must not toggle";
}

TEST_F(ClassicMenuTest, WithoutAMainWindowEveryItemIsDisabled)
{
    windows.erase(windows.begin()); // destroyed: leaves the registry
    EXPECT_EQ(SkinnedWindowRegistry::instance().mainWindow(), nullptr);
    // The playlist window still exists and is visible; the missing main window alone disables its
    // item.
    EXPECT_FALSE(menu.validateMenuItem(item(QStringLiteral("Playlist"))));
}

TEST_F(ClassicMenuTest, AnItemNamingNoWindowDoesNothingAndKeepsItsMark)
{
    QAction* orphan = menu.addAction(QStringLiteral("Album Art"));
    // Must come before setChecked(), which has no effect on an action that isn't checkable.
    orphan->setCheckable(true);
    orphan->setChecked(true);
    menu.handleShowHideWindow(orphan);
    EXPECT_TRUE(menu.validateMenuItem(orphan));
    EXPECT_TRUE(orphan->isChecked());
    for (const auto& w : windows)
        EXPECT_TRUE(w->isVisible());
}

} // namespace
} // namespace kavio
