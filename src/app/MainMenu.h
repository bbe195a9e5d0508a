// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QString>

#include <functional>
#include <vector>

class QAction;

namespace kavio {

class CoreApi;
class Playlist;

// The program's menu bar as one menu tree: the application menu ("Kavio"),
// File, Play, Options and Playlist, then the plug-in's item (its windows
// menu), last. Linux has no global menu bar, so the skin plug-in shows this
// tree from a right-click on a window's body and from the main window's
// menu button, and adds the shortcut actions to every skinned window.
//
// Beside the menu's shortcuts the windows carry the single-letter keys of
// classic skinned players: z previous, x play, c pause, v stop, b next,
// j jump to entry, l open files. Each runs its menu item's command (j from
// any window: it doesn't follow the playlist rule below) and none fires
// while a text field has the focus.
//
// Validation: while a submenu is shown (aboutToShow) each item shows whether
// it may run now and its check mark; when it closes (aboutToHide) every item
// is enabled again, so a shortcut is never dead because of a stale state.
// Each handler checks its own rule first, so a shortcut fired while its rule
// fails does nothing.
//
// Threads: main thread only. Nothing fails: commands end in the host, the
// play queue or the settings tree.
class MainMenu : public QMenu {
    Q_OBJECT
public:
    // Items with a check mark or a rule of their own.
    enum Tag {
        tagTimeLeftMode = 10000,
        tagDoubleSized = 10001,
        tagAlwaysOnTop = 10002,
        tagShuffle = 10003,
        tagRepeat = 10004,
        tagBack5Seconds = 10005,
        tagForward5Seconds = 10006,
    };

    // One item as built: its title key, its shortcut (empty: none) and its tag (0: none).
    struct ItemInfo {
        QString titleKey;
        QKeySequence shortcut;
        int tag = 0;
        QAction* action = nullptr;
    };

    // `coreApi` and `playlist` outlive the menu.
    MainMenu(CoreApi& coreApi, Playlist& playlist, QWidget* parent = nullptr);
    ~MainMenu() override;

    // The submenus in their order (application, File, Play, Options, Playlist).
    QMenu* appMenu() const { return appMenu_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* playMenu() const { return playMenu_; }
    QMenu* optionsMenu() const { return optionsMenu_; }
    QMenu* playlistMenu() const { return playlistMenu_; }
    // The last item of the tree: the plug-in's menu, or a hidden empty item.
    QAction* pluginItem() const { return pluginItem_; }
    // Hangs `menu` (not owned) under the plug-in item and shows the item with
    // the menu's title; null hides the item, and so does the menu's end.
    void setPluginMenu(QMenu* menu);

    // Whether the playlist commands may run; true until replaced.
    void setIsPlaylistWindowAvailable(std::function<bool()> available);
    // Runs after every command the menu carried out (the application
    // refreshes the skin plug-in's windows there).
    void setActionSentHandler(std::function<void()> handler) { actionSent_ = std::move(handler); }
    // Hide: the application hides its skinned windows. Quit: the
    // application's quit path (default: QCoreApplication::quit). Check for
    // updates: the update checker (default: nothing).
    void setHideHandler(std::function<void()> handler) { hide_ = std::move(handler); }
    void setQuitHandler(std::function<void()> handler) { quit_ = std::move(handler); }
    void setCheckForUpdatesHandler(std::function<void()> handler) { checkForUpdates_ = std::move(handler); }
    // Add to Library: the media library asks for files and folders to
    // import (default: nothing).
    void setAddToLibraryHandler(std::function<void()> handler) { addToLibrary_ = std::move(handler); }
    // About: default runs the About panel modally.
    void setAboutHandler(std::function<void()> handler) { about_ = std::move(handler); }

    // Every item in menu order.
    const std::vector<ItemInfo>& items() const { return infos_; }
    // The item of `titleKey` (the Play menu's "Play" item for its shared
    // key), or null.
    QAction* action(const QString& titleKey) const;
    // One classic key: its key, the title key of the item whose command it
    // runs and its action (in no menu).
    struct ClassicKey {
        Qt::Key key;
        QString titleKey;
        QAction* action = nullptr;
    };
    const std::vector<ClassicKey>& classicKeys() const { return classicKeys_; }
    // The items that have a shortcut, then the classic keys' actions, for
    // the skinned windows.
    QList<QAction*> shortcutActions() const;
    // Whether the widget with the keyboard focus takes typed text (a line
    // edit, a text editor, an editable field of any kind): the classic keys
    // leave their letters to it.
    static bool textFieldHasFocus();

    // Sets the items of `menu` to their display state (enabled by their
    // rule, check marks from the settings) / enables all of them again.
    void validate(QMenu* menu);
    void enableAll(QMenu* menu);

private:
    struct Item {
        QAction* action;
        std::function<void()> run;
        std::function<bool()> allowed; // empty: always
        std::function<bool()> checked; // empty: no check mark
    };

    QMenu* addSubmenu(const QString& title);
    QAction* addItem(QMenu* menu, const QString& titleKey, QKeySequence shortcut, std::function<void()> run,
                     int tag = 0);
    void perform(std::size_t index);
    void addClassicKeys();
    void seekBy(double seconds);
    bool playlistAvailable() const;

    void buildAppMenu();
    void buildFileMenu();
    void buildPlayMenu();
    void buildOptionsMenu();
    void buildPlaylistMenu();

    CoreApi& coreApi_;
    Playlist& playlist_;
    QMenu* appMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* playMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* playlistMenu_ = nullptr;
    QAction* pluginItem_ = nullptr;
    QAction* emptyPluginItem_ = nullptr;
    std::vector<Item> items_;
    std::vector<ItemInfo> infos_;
    std::vector<ClassicKey> classicKeys_;
    std::function<bool()> isPlaylistWindowAvailable_;
    std::function<void()> actionSent_;
    std::function<void()> hide_;
    std::function<void()> quit_;
    std::function<void()> checkForUpdates_;
    std::function<void()> about_;
    std::function<void()> addToLibrary_;
};

} // namespace kavio
