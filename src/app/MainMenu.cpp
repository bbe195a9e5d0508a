// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainMenu.h"

#include "app/CoreApi.h"
#include "dialogs/AboutPanel.h"
#include "playback/AudioEngine.h"
#include "playback/Playlist.h"
#include "platform/StringTable.h"
#include "settings/Config.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace kavio {

namespace {

// Builds the program's menu tree once, in the constructor, and turns each triggered item into a
// call on the core API, its host commands, the playlist, the common settings or a replaceable
// handler. Items are kept in two vectors filled in step: one holds what an item runs and its
// rules, the other what it looks like from outside, and one index names the same item in both.
// Menu shortcuts and clicks go through the rule check before the command; the single-letter keys
// call the command directly after a focus check. Showing a submenu refreshes its enabled states
// and check marks from live data, and hiding it enables its items again. The submenus must be
// built before the single-letter keys are added, since those look their items up by title key.
QString text(const QString& key) { return StringTable::text(StringTable::main, key); }

// Lets the build methods write a modifier and key joined by | where addItem wants a QKeySequence.
QKeySequence keys(QKeyCombination combination) { return QKeySequence(combination); }

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;

} // namespace

// The handlers without a default here (hide, update check, add to library, action sent) start
// empty, so their callers test them before the call. The availability rule starts as true, which
// leaves the playlist commands usable until the application sets its own.
MainMenu::MainMenu(CoreApi& coreApi, Playlist& playlist, QWidget* parent)
    : QMenu(parent)
    , coreApi_(coreApi)
    , playlist_(playlist)
    , isPlaylistWindowAvailable_([] { return true; })
    , quit_([] { QCoreApplication::quit(); })
    , about_([] {
        // The panel lives on the stack for the length of its modal run, so the command returns,
        // and the action-sent handler runs, only after it is closed.
        AboutPanel panel;
        panel.exec();
    })
{
    setTitle(QStringLiteral("KavioMenu"));
    // The build order is both the order of the submenus on screen and the order of the item
    // indexes: 0 to 4 application, 5 to 13 File, 14 to 24 Play, 25 to 27 Options, 28 to 42
    // Playlist.
    buildAppMenu();
    buildFileMenu();
    buildPlayMenu();
    buildOptionsMenu();
    buildPlaylistMenu();
    addClassicKeys();
    // Made after the submenus so that it stands last, and hidden because it has no text. It stays
    // a child of this menu for good, so setPluginMenu can take it out and put it back without
    // making a new one.
    emptyPluginItem_ = addAction(QString());
    emptyPluginItem_->setVisible(false);
    pluginItem_ = emptyPluginItem_;
}

MainMenu::~MainMenu() = default;

// Ties the validation to the submenu's own show and hide signals, so a submenu made through here
// needs no further set-up. The plug-in's menu doesn't come this way and is left alone by validate
// and enableAll.
QMenu* MainMenu::addSubmenu(const QString& title)
{
    QMenu* menu = addMenu(title);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validate(menu); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { enableAll(menu); });
    return menu;
}

// Adds the item to the menu and to both vectors. A rule or check-mark source isn't a parameter:
// the caller sets it on items_.back() straight after the call, before another item is added, or it
// would land on the wrong item.
QAction* MainMenu::addItem(QMenu* menu, const QString& titleKey, QKeySequence shortcut, std::function<void()> run,
                           int tag)
{
    QAction* action = menu->addAction(text(titleKey));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The skinned windows carry the actions; a shortcut works in the
        // window that has the focus, as the menu bar's keys do.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The index is taken before the push, so it is that of the new item. The connection keeps the
    // index and not a reference, as later pushes may move the vector's elements; items must
    // therefore never be removed or reordered.
    const std::size_t index = items_.size();
    items_.push_back(Item{action, std::move(run), {}, {}});
    infos_.push_back(ItemInfo{titleKey, shortcut, tag, action});
    connect(action, &QAction::triggered, this, [this, index] { perform(index); });
    return action;
}

// The common path of menu clicks and menu shortcuts. The rule is asked again here because the
// enabled state is only fresh while the submenu is open. A refused command returns early, so the
// action-sent handler isn't told of it.
void MainMenu::perform(std::size_t index)
{
    Item& item = items_[index];
    if (item.allowed && !item.allowed())
        return;
    item.run();
    if (actionSent_)
        actionSent_();
}

// An empty function counts as not available, so setting one turns the playlist commands off.
bool MainMenu::playlistAvailable() const { return isPlaylistWindowAvailable_ && isPlaylistWindowAvailable_(); }

// Takes effect at once: the playlist items' rules call playlistAvailable, which reads this member
// each time, and hold no copy of the function.
void MainMenu::setIsPlaylistWindowAvailable(std::function<bool()> available)
{
    isPlaylistWindowAvailable_ = std::move(available);
}

void MainMenu::setPluginMenu(QMenu* menu)
{
    // The plug-in's menu is appended through its own menu action, which
    // carries its title; without one, a hidden empty item keeps the place.
    removeAction(pluginItem_);
    // The old item was taken out above and the new one is added at the end below, which keeps the
    // plug-in's place last however often it is replaced.
    pluginItem_ = menu ? menu->menuAction() : emptyPluginItem_;
    pluginItem_->setVisible(menu != nullptr);
    addAction(pluginItem_);
    if (!menu)
        return;
    // The plug-in owns its menu: when a plug-in is replaced its menu goes
    // before the next one is hung, and the item must never point at it.
    // (The menu's end is watched, not its action's: a menu drops every
    // connection of an action that leaves it.)
    QAction* hung = pluginItem_;
    // By the time destroyed is emitted the menu's action is gone too, so the old pointer is only
    // compared, never followed. The comparison also makes the end of a menu that was replaced
    // earlier, or a second connection from hanging the same menu twice, do nothing.
    connect(menu, &QObject::destroyed, this, [this, hung] {
        if (pluginItem_ != hung)
            return;
        pluginItem_ = emptyPluginItem_;
        pluginItem_->setVisible(false);
        addAction(pluginItem_);
    });
}

// Searches the recorded items only. Submenu titles aren't recorded, so a key used just for one,
// such as FileTitleTopMenuItemKey, gives null.
QAction* MainMenu::action(const QString& titleKey) const
{
    for (const ItemInfo& info : infos_) {
        if (info.titleKey == titleKey)
            return info.action;
    }
    return nullptr;
}

// With the menus as built, 38 of the 43 items have a shortcut, and the seven single-letter keys
// follow, which makes 45 actions. The plug-in's item isn't recorded and so isn't among them.
QList<QAction*> MainMenu::shortcutActions() const
{
    QList<QAction*> actions;
    for (const ItemInfo& info : infos_) {
        if (!info.shortcut.isEmpty())
            actions << info.action;
    }
    for (const ClassicKey& key : classicKeys_)
        actions << key.action;
    return actions;
}

bool MainMenu::textFieldHasFocus()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // Editable text widgets take input methods; a read-only field is still
    // a field the letters belong to.
    return focus->testAttribute(Qt::WA_InputMethodEnabled) || qobject_cast<const QLineEdit*>(focus) ||
           qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus);
}

void MainMenu::addClassicKeys()
{
    // This array hides the keys() helper inside the method; the shortcuts below are made from the
    // bare key instead.
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_Z, "PreviousTitleTopMenuItemKey"}, {Qt::Key_X, "PlayTitleTopMenuItemKey"},
        {Qt::Key_C, "PauseTitleTopMenuItemKey"},    {Qt::Key_V, "StopTitleTopMenuItemKey"},
        {Qt::Key_B, "NextTitleTopMenuItemKey"},     {Qt::Key_J, "menu.top.playlist.searchFile"},
        {Qt::Key_L, "FileTopMenuOpenFilesItemKey"},
    };
    for (const auto& [key, titleKey] : keys) {
        const QString name = QString::fromLatin1(titleKey);
        // Each letter is matched to its item by title key, so it shares the item's command and
        // can't drift from it. With the present order Z finds index 14, L index 5 and J index 41.
        // A key with no matching item gets no action at all.
        const auto found = std::find_if(infos_.begin(), infos_.end(),
                                        [&](const ItemInfo& info) { return info.titleKey == name; });
        if (found == infos_.end())
            continue;
        const std::size_t index = static_cast<std::size_t>(found - infos_.begin());
        // Owned by this menu as a child but never added to it, so it isn't shown; the letter works
        // only in windows that add the action.
        auto* action = new QAction(found->action->text(), this);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, index] {
            if (textFieldHasFocus())
                return;
            // Calls the command without going through perform, so the item's rule isn't asked. Of
            // the seven only the search item has a rule. The action-sent handler has to be called
            // here for the same reason.
            items_[index].run();
            if (actionSent_)
                actionSent_();
        });
        classicKeys_.push_back(ClassicKey{key, name, action});
    }
}

// Reads rules and check marks afresh on each showing, so settings changed elsewhere are seen. An
// item without a rule is enabled, and the check mark is touched only where the item has a source
// for it.
void MainMenu::validate(QMenu* menu)
{
    for (Item& item : items_) {
        if (!menu->actions().contains(item.action))
            continue;
        item.action->setEnabled(!item.allowed || item.allowed());
        if (item.checked)
            item.action->setChecked(item.checked());
    }
}

// Qt doesn't fire the shortcut of a disabled action. Back and Forward greyed out while nothing
// could be sought would otherwise keep their arrow keys dead after a seekable track starts;
// perform still checks the rule.
void MainMenu::enableAll(QMenu* menu)
{
    for (QAction* action : menu->actions())
        action->setEnabled(true);
}

// Does nothing when the core API has no position to give. At 3 seconds, a step of -5 gives -2,
// which becomes 0; at 60 seconds it gives 55. Only the lower end is bounded here.
void MainMenu::seekBy(double seconds)
{
    const std::optional<double> position = coreApi_.position();
    if (!position)
        return;
    // Before the start means the start: a negative time has no byte offset.
    coreApi_.setPosition(std::max(0.0, *position + seconds));
}

// ---------------------------------------------------------------- the menus

void MainMenu::buildAppMenu()
{
    appMenu_ = addSubmenu(QStringLiteral("Kavio"));
    // The handler is looked up when the item runs, not when it is built, so one set later replaces
    // the default and an empty one makes the item do nothing. The update, hide, quit and library
    // items work the same way.
    addItem(appMenu_, QStringLiteral("AboutTitleTopMenuKey"), {}, [this] {
        if (about_)
            about_();
    });
    appMenu_->addSeparator();
    addItem(appMenu_, QStringLiteral("PreferencesTitleTopMenuKey"), keys(Ctrl | Qt::Key_Comma),
            [this] { coreApi_.hostCommands().showPreferences(); });
    appMenu_->addSeparator();
    addItem(appMenu_, QStringLiteral("CheckForUpdatesTitleTopMenuKey"), {}, [this] {
        if (checkForUpdates_)
            checkForUpdates_();
    });
    appMenu_->addSeparator();
    // Hide alone: there is no "Hide Others" or "Show All", as X11 gives a
    // program no way to hide other programs' windows.
    addItem(appMenu_, QStringLiteral("HideTitleTopMenuKey"), keys(Ctrl | Qt::Key_H), [this] {
        if (hide_)
            hide_();
    });
    appMenu_->addSeparator();
    addItem(appMenu_, QStringLiteral("QuitTitleTopMenuKey"), keys(Ctrl | Qt::Key_Q), [this] {
        if (quit_)
            quit_();
    });
}

void MainMenu::buildFileMenu()
{
    fileMenu_ = addSubmenu(text(QStringLiteral("FileTitleTopMenuItemKey")));
    QMenu* m = fileMenu_;
    // The Open and Add items share three host commands and differ only in the flag: true for Open,
    // false for Add.
    addItem(m, QStringLiteral("FileTopMenuOpenFilesItemKey"), keys(Ctrl | Qt::Key_O),
            [this] { coreApi_.hostCommands().openFiles(true); });
    addItem(m, QStringLiteral("FileTopMenuOpenLocationItemKey"), keys(Ctrl | Qt::Key_L),
            [this] { coreApi_.hostCommands().openUrl(true); });
    addItem(m, QStringLiteral("FileTopMenuOpenDirectoryItemKey"), keys(Ctrl | Shift | Qt::Key_O),
            [this] { coreApi_.hostCommands().openFolder(true); });
    m->addSeparator();
    addItem(m, QStringLiteral("FileTopMenuAddFilesItemKey"), keys(Alt | Qt::Key_O),
            [this] { coreApi_.hostCommands().openFiles(false); });
    addItem(m, QStringLiteral("FileTopMenuAddLocationItemKey"), keys(Ctrl | Shift | Qt::Key_L),
            [this] { coreApi_.hostCommands().openUrl(false); });
    addItem(m, QStringLiteral("FileTopMenuAddDirectoryItemKey"), keys(Alt | Shift | Qt::Key_O),
            [this] { coreApi_.hostCommands().openFolder(false); });
    m->addSeparator();
    addItem(m, QStringLiteral("FileTopMenuOpenPlaylistItemKey"), keys(Ctrl | Alt | Qt::Key_O),
            [this] { coreApi_.hostCommands().openPlaylist(); });
    addItem(m, QStringLiteral("FileTopMenuSavePlaylistItemKey"), keys(Ctrl | Qt::Key_S),
            [this] { coreApi_.hostCommands().savePlaylist(); });
    m->addSeparator();
    addItem(m, QStringLiteral("FileTopMenuAddToLibraryItemKey"), {}, [this] {
        if (addToLibrary_)
            addToLibrary_();
    });
}

void MainMenu::buildPlayMenu()
{
    playMenu_ = addSubmenu(text(QStringLiteral("PlayTitleTopMenuItemKey")));
    QMenu* m = playMenu_;
    addItem(m, QStringLiteral("PreviousTitleTopMenuItemKey"), keys(Ctrl | Qt::Key_Left),
            [this] { coreApi_.previous(); });
    addItem(m, QStringLiteral("PlayTitleTopMenuItemKey"), keys(Ctrl | Qt::Key_Up), [this] { coreApi_.play(); });
    addItem(m, QStringLiteral("PauseTitleTopMenuItemKey"), keys(Ctrl | Qt::Key_Down), [this] { coreApi_.pause(); });
    addItem(m, QStringLiteral("StopTitleTopMenuItemKey"), keys(Ctrl | Qt::Key_Period), [this] { coreApi_.stop(); });
    addItem(m, QStringLiteral("NextTitleTopMenuItemKey"), keys(Ctrl | Qt::Key_Right), [this] { coreApi_.next(); });
    m->addSeparator();
    // Shared by the two seek items and asked at each showing and each run, since it depends on the
    // state of playback at that moment.
    const auto seekable = [this] { return coreApi_.isSeekable(); };
    addItem(
        m, QStringLiteral("Back5SecTitleTopMenuItemKey"), QKeySequence(Qt::Key_Left), [this] { seekBy(-5); },
        tagBack5Seconds);
    items_.back().allowed = seekable;
    addItem(
        m, QStringLiteral("Forward5SecTitleTopMenuItemKey"), QKeySequence(Qt::Key_Right), [this] { seekBy(5); },
        tagForward5Seconds);
    items_.back().allowed = seekable;
    m->addSeparator();
    // Ctrl+S and Ctrl+R stand for Save and the list commands here, so the
    // two switches take Ctrl+Alt.
    QAction* shuffle = addItem(
        m, QStringLiteral("ShuffleTitleTopMenuItemKey"), keys(Ctrl | Alt | Qt::Key_S),
        [this] { playlist_.setShuffle(!playlist_.shuffle()); }, tagShuffle);
    // Qt flips the mark of a checkable action by itself when it is triggered. The command
    // therefore toggles the playlist's own value rather than reading the mark, and the next
    // showing sets the mark from the playlist again.
    shuffle->setCheckable(true);
    items_.back().checked = [this] { return playlist_.shuffle(); };
    QAction* repeat = addItem(
        m, QStringLiteral("RepeatTitleTopMenuItemKey"), keys(Ctrl | Alt | Qt::Key_R),
        [this] { playlist_.setRepeating(!playlist_.repeating()); }, tagRepeat);
    repeat->setCheckable(true);
    items_.back().checked = [this] { return playlist_.repeating(); };
    // The step is 1 from the level the engine reports at that moment; no level is remembered here.
    addItem(m, QStringLiteral("VolumeUpTopMenuItemKey"), keys(Alt | Qt::Key_Up),
            [this] { coreApi_.setVolume(coreApi_.audioEngine().volume() + 1); });
    addItem(m, QStringLiteral("VolumeDownTopMenuItemKey"), keys(Alt | Qt::Key_Down),
            [this] { coreApi_.setVolume(coreApi_.audioEngine().volume() - 1); });
}

void MainMenu::buildOptionsMenu()
{
    optionsMenu_ = addSubmenu(text(QStringLiteral("OptionsTitleTopMenuItemKey")));
    // The commands and check marks below keep this reference, so the settings object must stay at
    // the same address for as long as the menu can run them.
    CommonConfig& common = coreApi_.config().common;
    // One row for each on/off setting: title key, the letter joined with Alt, the field it flips
    // and the tag. A new switch of this kind needs only a row here.
    struct Toggle {
        const char* key;
        Qt::Key key2;
        bool CommonConfig::*field;
        int tag;
    };
    const Toggle toggles[] = {
        {"TimeLeftModeTitleTopMenuItemKey", Qt::Key_T, &CommonConfig::timeLeftMode, tagTimeLeftMode},
        {"DoubleSizedTitleTopMenuItemKey", Qt::Key_D, &CommonConfig::doubleSized, tagDoubleSized},
        {"AlwaysOnTopTitleTopMenuItemKey", Qt::Key_A, &CommonConfig::alwaysOnTop, tagAlwaysOnTop},
    };
    for (const Toggle& t : toggles) {
        // The member pointer is copied out so that the lambdas hold it by value; the table and its
        // rows are gone once this method returns.
        bool CommonConfig::*field = t.field;
        QAction* a = addItem(
            optionsMenu_, QString::fromLatin1(t.key), keys(Alt | t.key2),
            [&common, field] { common.*field = !(common.*field); }, t.tag);
        a->setCheckable(true);
        items_.back().checked = [&common, field] { return common.*field; };
    }
    optionsMenu_->addSeparator();
}

void MainMenu::buildPlaylistMenu()
{
    playlistMenu_ = addSubmenu(text(QStringLiteral("PlaylistTitleTopMenuItemKey")));
    QMenu* m = playlistMenu_;
    // Marks where this submenu's items start, 28 with the menus as built, for the loop at the end
    // of the method.
    const std::size_t first = items_.size();
    Playlist& p = playlist_;
    addItem(m, QStringLiteral("PlaylistTopMenuSelectAllItemKey"), keys(Ctrl | Qt::Key_A), [&p] { p.selectAll(); });
    addItem(m, QStringLiteral("PlaylistTopMenuSelectNoneItemKey"), keys(Ctrl | Shift | Qt::Key_A),
            [&p] { p.deselectAll(); });
    addItem(m, QStringLiteral("PlaylistTopMenuInvertItemKey"), keys(Ctrl | Qt::Key_I), [&p] { p.invertSelection(); });
    m->addSeparator();
    addItem(m, QStringLiteral("PlaylistTopMenuRemoveSelectedItemKey"), QKeySequence(Qt::Key_Delete),
            [&p] { p.removeSelected(); });
    addItem(m, QStringLiteral("PlaylistTopMenuCropSelectedItemKey"), keys(Ctrl | Qt::Key_Delete),
            [&p] { p.cropSelected(); });
    // Ctrl+Alt+Delete belongs to the desktop.
    addItem(m, QStringLiteral("PlaylistTopMenuClearPlaylistItemKey"), keys(Ctrl | Shift | Qt::Key_Delete),
            [&p] { p.clear(); });
    m->addSeparator();
    addItem(m, QStringLiteral("PlaylistTopMenuRemoveMissingItemKey"), keys(Ctrl | Alt | Shift | Qt::Key_Delete),
            [&p] { p.removeMissingFiles(); });
    addItem(m, QStringLiteral("PlaylistTopMenuPhysicallyRemoveSelectedItemKey"), {},
            [&p] { p.physicallyRemoveSelected(); });
    m->addSeparator();
    addItem(m, QStringLiteral("PlaylistTopMenuSortByTitleItemKey"), keys(Ctrl | Qt::Key_1), [&p] { p.sortByTitle(); });
    addItem(m, QStringLiteral("PlaylistTopMenuSortByFileItemKey"), keys(Ctrl | Qt::Key_2),
            [&p] { p.sortByFilename(); });
    addItem(m, QStringLiteral("PlaylistTopMenuSortByPathAndFileItemKey"), keys(Ctrl | Qt::Key_3),
            [&p] { p.sortByPathAndFilename(); });
    m->addSeparator();
    addItem(m, QStringLiteral("PlaylistTopMenuReverseListItemKey"), keys(Ctrl | Alt | Shift | Qt::Key_R),
            [&p] { p.reverseList(); });
    addItem(m, QStringLiteral("PlaylistTopMenuRandomizeListItemKey"), keys(Ctrl | Shift | Qt::Key_R),
            [&p] { p.randomize(); });
    m->addSeparator();
    addItem(m, QStringLiteral("menu.top.playlist.searchFile"), keys(Ctrl | Qt::Key_F),
            [this] { coreApi_.hostCommands().showSearch(); });
    m->addSeparator();
    addItem(m, QStringLiteral("menu.top.playlist.generateHtml"), {}, [&p] { p.generateHtmlPlaylist(); });
    // Gives items 28 to 42 the same rule in one go, so an item added to this submenu must come
    // before the loop to be covered. The search item is included: Ctrl+F follows the rule.
    for (std::size_t i = first; i < items_.size(); ++i)
        items_[i].allowed = [this] { return playlistAvailable(); };
}

} // namespace kavio
