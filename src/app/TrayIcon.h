// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace kavio {

class CoreApiService;

// The player's icon in the desktop's tray (its status notifier), shown
// while every skinned window is hidden (closed with "close quits" off, or
// hidden with Hide), so a player that keeps playing with nothing on screen
// can still be seen and reached. A click on it reopens the windows; its
// menu has Play/Pause, Next, Previous and Quit. It carries the application
// icon.
//
// It follows the windows of SkinnedWindowRegistry by their show and hide
// events. Where the desktop has no tray it never shows; the host then makes
// the close button quit (closeQuits()). Main thread.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> reopen; // show the windows again
        std::function<void()> quit; // the quit path of the menu
    };

    // `available`: whether the desktop has a tray (by default as Qt finds it).
    TrayIcon(CoreApiService& coreApi, Handlers handlers, std::optional<bool> available = std::nullopt);
    ~TrayIcon() override;

    // Whether the desktop has a tray at all.
    bool available() const { return available_; }
    // Whether the icon is in the tray now.
    bool isShown() const;
    QSystemTrayIcon& icon() { return *icon_; }
    QMenu& menu() { return *menu_; }

    // Shows or hides the icon after the windows' state (also run by itself
    // after each show or hide of a skinned window).
    void refresh();

    // Whether the close button must quit: the setting says so, or there is
    // no tray to keep a hidden player reachable.
    static bool closeQuits(bool setting, bool trayAvailable) { return setting || !trayAvailable; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();

    CoreApiService& coreApi_;
    Handlers handlers_;
    bool available_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool refreshPending_ = false;
};

} // namespace kavio
