// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainMenu.h"

#include "HostTestKit.h"

#include "hostapi/NoHostCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QMenu>
#include <QSet>

#include <memory>

namespace kavio::test {
namespace {

// Runs MainMenu's commands by triggering their QActions and checks the effect on the host, queue,
// engine and config that the base fixture provides. Items are found by title key, so the tests
// don't depend on their position except where order itself is tested. A command that ran reports
// through the action-sent handler, which the fixture turns into a counter; a command refused by
// its rule leaves the counter alone. Enabled states and check marks are refreshed by validate or
// by a menu's aboutToShow, so tests call or emit these before they look at an item.
class MainMenuTest : public HostTest {
protected:
    // The base set-up has to run first, because the menu is constructed from *host and *queue.
    void SetUp() override
    {
        HostTest::SetUp();
        menu = std::make_unique<MainMenu>(*host, *queue);
        menu->setActionSentHandler([this] { ++sent; });
    }
    void TearDown() override
    {
        // The menu was built on the host and queue, so it goes before the base class takes its own
        // fixture down.
        menu.reset();
        HostTest::TearDown();
    }
    // Most tests use the result without a null check, so a key passed here must name an existing
    // item.
    QAction* item(const char* key) const { return menu->action(QString::fromLatin1(key)); }

    std::unique_ptr<MainMenu> menu;
    // Counts commands that reported themselves as run. GoogleTest makes a new fixture object for
    // each test, so it starts at 0 every time.
    int sent = 0;
};

// One row of the table below. The row's position matters as much as its content, since the table
// is compared with the menu's items index by index.
struct ShortcutCase {
    const char* titleKey;
    const char* sequence; // portable text; empty: no shortcut
};

// Command is Ctrl and Option is Alt; where a Control combination would
// collide, the switches and list commands take the combinations below.
const ShortcutCase kShortcuts[] = {
    {"AboutTitleTopMenuKey", ""},
    {"PreferencesTitleTopMenuKey", "Ctrl+,"},
    {"CheckForUpdatesTitleTopMenuKey", ""},
    {"HideTitleTopMenuKey", "Ctrl+H"},
    {"QuitTitleTopMenuKey", "Ctrl+Q"},
    {"FileTopMenuOpenFilesItemKey", "Ctrl+O"},
    {"FileTopMenuOpenLocationItemKey", "Ctrl+L"},
    {"FileTopMenuOpenDirectoryItemKey", "Ctrl+Shift+O"},
    {"FileTopMenuAddFilesItemKey", "Alt+O"},
    {"FileTopMenuAddLocationItemKey", "Ctrl+Shift+L"},
    {"FileTopMenuAddDirectoryItemKey", "Alt+Shift+O"},
    {"FileTopMenuOpenPlaylistItemKey", "Ctrl+Alt+O"},
    {"FileTopMenuSavePlaylistItemKey", "Ctrl+S"},
    {"FileTopMenuAddToLibraryItemKey", ""},
    {"PreviousTitleTopMenuItemKey", "Ctrl+Left"},
    {"PlayTitleTopMenuItemKey", "Ctrl+Up"},
    {"PauseTitleTopMenuItemKey", "Ctrl+Down"},
    {"StopTitleTopMenuItemKey", "Ctrl+."},
    {"NextTitleTopMenuItemKey", "Ctrl+Right"},
    {"Back5SecTitleTopMenuItemKey", "Left"},
    {"Forward5SecTitleTopMenuItemKey", "Right"},
    {"ShuffleTitleTopMenuItemKey", "Ctrl+Alt+S"},
    {"RepeatTitleTopMenuItemKey", "Ctrl+Alt+R"},
    {"VolumeUpTopMenuItemKey", "Alt+Up"},
    {"VolumeDownTopMenuItemKey", "Alt+Down"},
    {"TimeLeftModeTitleTopMenuItemKey", "Alt+T"},
    {"DoubleSizedTitleTopMenuItemKey", "Alt+D"},
    {"AlwaysOnTopTitleTopMenuItemKey", "Alt+A"},
    {"PlaylistTopMenuSelectAllItemKey", "Ctrl+A"},
    {"PlaylistTopMenuSelectNoneItemKey", "Ctrl+Shift+A"},
    {"PlaylistTopMenuInvertItemKey", "Ctrl+I"},
    {"PlaylistTopMenuRemoveSelectedItemKey", "Del"},
    {"PlaylistTopMenuCropSelectedItemKey", "Ctrl+Del"},
    {"PlaylistTopMenuClearPlaylistItemKey", "Ctrl+Shift+Del"},
    {"PlaylistTopMenuRemoveMissingItemKey", "Ctrl+Alt+Shift+Del"},
    {"PlaylistTopMenuPhysicallyRemoveSelectedItemKey", ""},
    {"PlaylistTopMenuSortByTitleItemKey", "Ctrl+1"},
    {"PlaylistTopMenuSortByFileItemKey", "Ctrl+2"},
    {"PlaylistTopMenuSortByPathAndFileItemKey", "Ctrl+3"},
    {"PlaylistTopMenuReverseListItemKey", "Ctrl+Alt+Shift+R"},
    {"PlaylistTopMenuRandomizeListItemKey", "Ctrl+Shift+R"},
    {"menu.top.playlist.searchFile", "Ctrl+F"},
    {"menu.top.playlist.generateHtml", ""},
};

// Row i of the table is held against items()[i], so a new menu item needs its row at the same
// place, not at the end.
TEST_F(MainMenuTest, EveryItemHasItsShortcutInMenuOrder)
{
    const auto& items = menu->items();
    // An assertion and not an expectation: the loop runs to items.size() and would read past the
    // table if the menu had more items.
    ASSERT_EQ(items.size(), std::size(kShortcuts));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(kShortcuts[i].titleKey);
        EXPECT_EQ(items[i].titleKey, QString::fromLatin1(kShortcuts[i].titleKey));
        // An empty text gives an empty QKeySequence, which is how an item without a shortcut
        // compares equal to its row.
        EXPECT_EQ(items[i].shortcut, QKeySequence(QString::fromLatin1(kShortcuts[i].sequence)));
        // The item list and the QAction each hold the sequence, and both have to agree.
        EXPECT_EQ(items[i].action->shortcut(), items[i].shortcut);
        if (!items[i].shortcut.isEmpty()) {
            EXPECT_EQ(items[i].action->shortcutContext(), Qt::WindowShortcut);
        }
    }
}

TEST_F(MainMenuTest, NoTwoActionsShareASequenceAndEveryShortcutIsHandedOut)
{
    // Sequences are compared as portable text, which doesn't vary with the platform or the
    // language.
    QSet<QString> seen;
    int withShortcut = 0;
    for (const MainMenu::ItemInfo& info : menu->items()) {
        // Without this skip, the second item that has no shortcut would count as a duplicate of
        // the first.
        if (info.shortcut.isEmpty())
            continue;
        ++withShortcut;
        const QString text = info.shortcut.toString(QKeySequence::PortableText);
        EXPECT_FALSE(seen.contains(text)) << text.toStdString() << " is used twice";
        seen.insert(text);
    }
    // The single-letter keys go into the same set, so a clash between one of them and a menu item
    // is found too.
    for (const MainMenu::ClassicKey& key : menu->classicKeys()) {
        const QString text = key.action->shortcut().toString(QKeySequence::PortableText);
        EXPECT_FALSE(seen.contains(text)) << text.toStdString() << " is used twice";
        seen.insert(text);
    }
    // With the table above, 43 items less 5 without a shortcut give 38, and the 7 classic keys
    // make 45 actions to hand out.
    EXPECT_EQ(menu->shortcutActions().size(), withShortcut + static_cast<int>(menu->classicKeys().size()));
}

// The keys of classic skinned players, each beside the menu item whose
// command it runs; none is in a menu, each works in the window it was
// added to.
TEST_F(MainMenuTest, ClassicKeysStandForTheirItems)
{
    // Compared by position, like the shortcut table, so the order of the pairs is part of the
    // test.
    const std::pair<const char*, const char*> expected[] = {
        {"Z", "PreviousTitleTopMenuItemKey"}, {"X", "PlayTitleTopMenuItemKey"}, {"C", "PauseTitleTopMenuItemKey"},
        {"V", "StopTitleTopMenuItemKey"},     {"B", "NextTitleTopMenuItemKey"}, {"J", "menu.top.playlist.searchFile"},
        {"L", "FileTopMenuOpenFilesItemKey"},
    };
    const auto& keys = menu->classicKeys();
    ASSERT_EQ(keys.size(), std::size(expected));
    const QList<QAction*> handedOut = menu->shortcutActions();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(keys[i].action->shortcut(), QKeySequence(QString::fromLatin1(expected[i].first)));
        EXPECT_EQ(keys[i].action->shortcutContext(), Qt::WindowShortcut);
        EXPECT_EQ(keys[i].titleKey, QString::fromLatin1(expected[i].second));
        EXPECT_EQ(keys[i].action->text(), item(expected[i].second)->text());
        EXPECT_TRUE(handedOut.contains(keys[i].action));
        // An entry that opens no menu returns null from menu() and is passed over. Only the direct
        // entries of each top menu are searched.
        for (QAction* top : menu->actions())
            if (top->menu()) {
                EXPECT_FALSE(top->menu()->actions().contains(keys[i].action));
            }
    }
}

TEST_F(MainMenuTest, TheJumpKeyOpensTheSearchFromAnyWindowAndNoKeyFiresInATextField)
{
    // The playlist rule holds for the menu's Ctrl+F, not for j.
    menu->setIsPlaylistWindowAvailable([] { return false; });
    // Counts the searches that are shown; the other host commands keep the behaviour of
    // NoHostCommands.
    struct Searching : NoHostCommands {
        void showSearch() override { ++shown; }
        int shown = 0;
    } commands;
    host->setHostCommands(&commands);
    // Finds a classic key's action, or null if there is none. The cast gives both return
    // statements the same type, which the lambda's deduced return type requires.
    const auto key = [&](Qt::Key k) {
        for (const MainMenu::ClassicKey& c : menu->classicKeys())
            if (c.key == k)
                return c.action;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(key(Qt::Key_J), nullptr);
    // The playlist window is reported as unavailable, so the menu's own command is refused:
    // nothing is shown and, as the count of 1 further down proves, nothing is reported.
    item("menu.top.playlist.searchFile")->trigger();
    EXPECT_EQ(commands.shown, 0);
    key(Qt::Key_J)->trigger();
    EXPECT_EQ(commands.shown, 1);
    EXPECT_EQ(sent, 1) << "the windows are refreshed after it as after a menu command";

    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only in the active window, and activation arrives through
    // the event loop, so the test has to wait for it before it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    EXPECT_TRUE(MainMenu::textFieldHasFocus());
    key(Qt::Key_J)->trigger();
    EXPECT_EQ(commands.shown, 1) << "not while a text field has the focus";
    field->setReadOnly(true);
    EXPECT_TRUE(MainMenu::textFieldHasFocus()) << "a read-only field is a text field all the same";
    // With the focus cleared, no widget holds it, and the keys are free again.
    field->clearFocus();
    EXPECT_FALSE(MainMenu::textFieldHasFocus());
    // The commands object lives on this test's stack while the host belongs to the fixture, so the
    // pointer is withdrawn before the object goes.
    host->setHostCommands(nullptr);
}

TEST_F(MainMenuTest, MenusComeInOrderWithThePluginItemLastAndHidden)
{
    const QList<QAction*> top = menu->actions();
    // Guards the indexing below, which reads top[0] to top[5].
    ASSERT_EQ(top.size(), 6);
    QStringList titles;
    // Stops at 5 because the sixth entry is the plug-in item, which need not have a menu to ask
    // for a title.
    for (int i = 0; i < 5; ++i)
        titles << top[i]->menu()->title();
    EXPECT_EQ(titles, (QStringList{"Kavio", "File", "Play", "Options", "Playlist"}));
    EXPECT_EQ(top[5], menu->pluginItem());
    EXPECT_FALSE(menu->pluginItem()->isVisible());

    QMenu windows(QStringLiteral("Windows"));
    // The hung menu's own action takes the place of the placeholder, so the bar still has 6
    // entries and not 7.
    menu->setPluginMenu(&windows);
    EXPECT_TRUE(menu->pluginItem()->isVisible());
    EXPECT_EQ(menu->pluginItem()->text(), QStringLiteral("Windows"));
    EXPECT_EQ(menu->pluginItem()->menu(), &windows);
    EXPECT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions().last(), menu->pluginItem());
    // Null takes the menu off again: a hidden item fills the last place and the count stays 6.
    menu->setPluginMenu(nullptr);
    EXPECT_FALSE(menu->pluginItem()->isVisible());
    EXPECT_EQ(menu->actions().size(), 6);
}

TEST_F(MainMenuTest, APluginMenuThatGoesLeavesTheEmptyItemInItsPlace)
{
    // A replaced plug-in takes its menu with it before the next one is hung.
    auto windows = std::make_unique<QMenu>(QStringLiteral("Windows"));
    menu->setPluginMenu(windows.get());
    // Kept for its address only. The action belongs to the QMenu and is destroyed with it, so it
    // must not be dereferenced after the reset.
    const QAction* hung = windows->menuAction();
    // The menu is destroyed while still hung, without a call to setPluginMenu(nullptr), so the
    // main menu has to notice this by itself.
    windows.reset();
    ASSERT_NE(menu->pluginItem(), hung) << "the item still names the menu that is gone";
    EXPECT_FALSE(menu->pluginItem()->isVisible());
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions().last(), menu->pluginItem());

    QMenu next(QStringLiteral("Next"));
    menu->setPluginMenu(&next);
    EXPECT_EQ(menu->pluginItem()->menu(), &next);
    EXPECT_TRUE(menu->pluginItem()->isVisible());
    EXPECT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions().last(), next.menuAction());

    // A menu that is no longer hung changes nothing when it goes.
    auto earlier = std::make_unique<QMenu>(QStringLiteral("Earlier"));
    menu->setPluginMenu(earlier.get());
    // Replacing the earlier menu must also end the watch on it; otherwise its destruction below
    // would take the newer menu off the bar.
    menu->setPluginMenu(&next);
    earlier.reset();
    EXPECT_EQ(menu->pluginItem(), next.menuAction());
    EXPECT_EQ(menu->actions().size(), 6);
}

TEST_F(MainMenuTest, PlaylistCommandsFollowThePlaylistWindowRule)
{
    // Two tracks, so that a Select All that runs gives exactly {0, 1}.
    fill({q(toneFile(1, 440)), q(toneFile(1, 550))});
    bool available = false;
    menu->setIsPlaylistWindowAvailable([&] { return available; });

    // The signal is emitted directly, which runs the menu's enabling rule without opening a popup.
    emit menu->playlistMenu()->aboutToShow();
    for (QAction* a : menu->playlistMenu()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    EXPECT_TRUE(item("PlayTitleTopMenuItemKey")->isEnabled()) << "other menus are not affected";
    // A disabled QAction ignores its shortcut, so items left disabled after closing would stay
    // dead to the keyboard even once the rule holds again.
    emit menu->playlistMenu()->aboutToHide();
    for (QAction* a : menu->playlistMenu()->actions())
        EXPECT_TRUE(a->isEnabled()) << "closing the menu enables every item again";

    // The item is enabled at this point, so the trigger does reach the handler, and only the
    // handler's own check can stop it.
    item("PlaylistTopMenuSelectAllItemKey")->trigger();
    EXPECT_EQ(queue->selectedIndexes(), std::nullopt) << "the handler checks its rule first";
    EXPECT_EQ(sent, 0);

    // The menu's callback captured this variable by reference, so changing it is enough; no new
    // callback is set.
    available = true;
    item("PlaylistTopMenuSelectAllItemKey")->trigger();
    EXPECT_EQ(queue->selectedIndexes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(sent, 1) << "every command that ran is reported";
}

// Each option is described by its key and a pointer to the config member it should flip, so one
// loop serves all three.
TEST_F(MainMenuTest, OptionsInvertTheirSettingAndShowIt)
{
    struct Case {
        const char* key;
        bool CommonConfig::*field;
    };
    const Case cases[] = {
        {"TimeLeftModeTitleTopMenuItemKey", &CommonConfig::timeLeftMode},
        {"DoubleSizedTitleTopMenuItemKey", &CommonConfig::doubleSized},
        {"AlwaysOnTopTitleTopMenuItemKey", &CommonConfig::alwaysOnTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A full copy, so that the comparison below also catches a change to a setting the command
        // should leave alone.
        const Config before = config;
        item(c.key)->trigger();
        EXPECT_NE(config.common.*c.field, before.common.*c.field);
        Config expected = before;
        expected.common.*c.field = !(before.common.*c.field);
        EXPECT_EQ(config, expected) << "nothing else changes";
        // Puts the check mark wrong on purpose. setChecked doesn't emit triggered, so the setting
        // stays as it is and validate has to bring the mark back in line with it.
        item(c.key)->setChecked(!(config.common.*c.field));
        menu->validate(menu->optionsMenu());
        EXPECT_EQ(item(c.key)->isChecked(), config.common.*c.field);
    }
}

TEST_F(MainMenuTest, AddToLibraryAsksTheLibraryInTheFileMenu)
{
    QAction* add = item("FileTopMenuAddToLibraryItemKey");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(menu->fileMenu()->actions().contains(add));
    add->trigger(); // no handler yet: nothing happens
    int asked = 0;
    // The count is 1 afterwards and not 2: the trigger made before there was a handler isn't
    // stored up for later.
    menu->setAddToLibraryHandler([&] { ++asked; });
    add->trigger();
    EXPECT_EQ(asked, 1);
}

TEST_F(MainMenuTest, ShuffleAndRepeatToggleTheQueue)
{
    item("ShuffleTitleTopMenuItemKey")->trigger();
    EXPECT_TRUE(queue->shuffle());
    item("RepeatTitleTopMenuItemKey")->trigger();
    EXPECT_TRUE(queue->repeating());
    // The mark is made to disagree with the queue, which is still shuffling; validate must take
    // the queue's state, not the mark's.
    item("ShuffleTitleTopMenuItemKey")->setChecked(false);
    menu->validate(menu->playMenu());
    EXPECT_TRUE(item("ShuffleTitleTopMenuItemKey")->isChecked());
    item("ShuffleTitleTopMenuItemKey")->trigger();
    EXPECT_FALSE(queue->shuffle());
}

TEST_F(MainMenuTest, VolumeStepsByOneAndStaysInRange)
{
    struct Case {
        int start;
        const char* key;
        int expected;
    };
    // A step up from 50 gives 51 and a step down 49, while 100 and 0 are the ends where a further
    // step changes nothing.
    const Case cases[] = {
        {50, "VolumeUpTopMenuItemKey", 51},
        {50, "VolumeDownTopMenuItemKey", 49},
        {100, "VolumeUpTopMenuItemKey", 100},
        {0, "VolumeDownTopMenuItemKey", 0},
    };
    for (const Case& c : cases) {
        host->setVolume(c.start);
        item(c.key)->trigger();
        EXPECT_EQ(engine->volume(), c.expected) << c.key << " from " << c.start;
        // The engine and the stored setting are checked separately, since a step has to reach
        // both.
        EXPECT_EQ(config.sound.volume, c.expected);
    }
}

TEST_F(MainMenuTest, FiveSecondSeeksNeedASeekableStream)
{
    QAction* back = item("Back5SecTitleTopMenuItemKey");
    QAction* forward = item("Forward5SecTitleTopMenuItemKey");
    menu->validate(menu->playMenu());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    // A disabled action can't be triggered, so the items are enabled by force to show that the
    // handler checks for a seekable stream itself.
    menu->enableAll(menu->playMenu());
    forward->trigger();
    EXPECT_EQ(sent, 0) << "without a stream the seek does not run";

    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1); // real time: the stream is still there when paused
    fill({q(toneFile(60, 440))});
    playAndWait(0);
    // Paused, the position doesn't run on between a seek and its check, which allows a tolerance
    // of only 0.1.
    host->pause();
    ASSERT_TRUE(host->isSeekable());
    menu->validate(menu->playMenu());
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());

    // From 20 one step forward gives 25, and two steps back give 20 and then 15.
    host->setPosition(20.0);
    forward->trigger();
    EXPECT_NEAR(*host->position(), 25.0, 0.1);
    back->trigger();
    back->trigger();
    EXPECT_NEAR(*host->position(), 15.0, 0.1);
    // 2 less 5 would be -3, which has to be clamped to 0.
    host->setPosition(2.0);
    back->trigger();
    EXPECT_NEAR(*host->position(), 0.0, 0.1) << "a seek before the start lands on the start";
}

TEST_F(MainMenuTest, AppMenuCommandsReachTheirHandlers)
{
    // One counter for each handler, so a command that runs no handler, or runs one twice, shows
    // up.
    int hidden = 0, quit = 0, updates = 0;
    menu->setHideHandler([&] { ++hidden; });
    menu->setQuitHandler([&] { ++quit; });
    menu->setCheckForUpdatesHandler([&] { ++updates; });
    item("HideTitleTopMenuKey")->trigger();
    item("QuitTitleTopMenuKey")->trigger();
    item("CheckForUpdatesTitleTopMenuKey")->trigger();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(updates, 1);
    // Hide stands alone: no "Hide Others" or "Show All" on X11.
    QStringList titles;
    // Separators are left out, so the list compares the visible titles and their order, not the
    // grouping.
    for (QAction* action : menu->appMenu()->actions())
        if (!action->isSeparator())
            titles << action->text();
    EXPECT_EQ(titles, QStringList({"About Kavio", "Preferences…", "Check for Updates…", "Hide Kavio", "Quit Kavio"}))
        << titles.join(" | ").toStdString();
}

TEST_F(MainMenuTest, ClearEmptiesTheQueueWithoutStopping)
{
    // At real-time speed the long track can't end before the queue is cleared; if it did, the
    // check for a stream would fail for the wrong reason.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    fill({q(toneFile(60, 440))});
    playAndWait(0);
    host->pause();
    // Only the queue is emptied. The engine keeps the stream it has already opened, even though
    // its entry is gone.
    item("PlaylistTopMenuClearPlaylistItemKey")->trigger();
    EXPECT_EQ(queue->count(), 0);
    EXPECT_TRUE(engine->hasStream()) << "the current track goes on";
}

} // namespace
} // namespace kavio::test
