// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlaylistViewDataSource.h"
#include "classicskin/PlaylistViewDelegate.h"
#include "classicskin/WindowController.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

namespace kavio {

class MediaLibraryView;
class PlaylistWindow;

// The playlist window's controller and the list's view of the play queue:
// it is the list's data source and delegate (every read and edit goes to
// the queue), shows the playlist's settings, time, state and totals, runs
// the strips of the add, remove, select, misc and list buttons, and binds
// the window's transport buttons to the main window's handlers. Rows
// dragged from the library are read by the library it is made with (none:
// only files are taken).
class PlaylistController : public WindowController, public PlaylistViewDataSource, public PlaylistViewDelegate {
    Q_OBJECT
public:
    PlaylistController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue, PlaylistWindow& window,
                       MediaLibraryView* mediaLibrary);

    // Fills and wires the window's current content view (at start and
    // after shading swapped it), and installs the shade handler that does
    // it again.
    void setUpView();
    void installShadeHandler();

    // ------------------------------------------------ refreshes
    void updatePlaylistSettings();
    void updatePlaylistTimer();
    void scrollToActiveItem();
    void setState(const PlayState& state);
    void setDuration(std::optional<double> duration);
    // One display tick: the small digits at `seconds`.
    void showPosition(long long seconds);
    // Shows or hides the small digits (the pause blink).
    void setTimeShown(bool shown);
    // Rereads the list and shows the active entry's title and length (none:
    // nothing is active) in the shade strip, and the totals of the
    // selection and of the queue.
    void showActiveEntry(const std::optional<QString>& title, const std::optional<QString>& length);

    // ------------------------------------------------ the strips
    void addMenuChosen(int item);
    void removeMenuChosen(int item);
    void selectMenuChosen(int item);
    void miscMenuChosen(int item);
    void listMenuChosen(int item);
    // The pop-up menus of the strips, built anew each time; the last one
    // shown stays alive until the next (tests read it).
    QMenu* lastStripMenu() const { return stripMenu_.get(); }

    // ------------------------------------------------ the list's queue
    std::optional<PlaylistItem> item(int index) const override;
    bool isItemSelected(int index) const override;
    std::optional<int> firstSelectedIndex() const override;
    int count() const override;
    std::optional<int> activeIndex() const override;
    void swapItems(int first, int second) override;
    void insert(const QStringList& paths, int index) override;
    void selectItem(int index) override;
    void deselectItem(int index) override;
    void activateItem(int index) override;
    void deselectAll() override;
    void showContextMenu(const QPoint& globalPosition) override;

private:
    void wireDelegates();
    void wireMenuButtons();
    void wireTransport();
    static void runStripItem(int item, std::initializer_list<std::function<void()>> actions);
    void showStripMenu(const std::vector<std::pair<const char*, std::function<void(Playlist&)>>>& items);

    PlaylistWindow* window_;
    MediaLibraryView* mediaLibrary_;
    std::unique_ptr<QMenu> stripMenu_;
};

} // namespace kavio
