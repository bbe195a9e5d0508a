// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistController.h"

#include "hostapi/CoreApiService.h"
#include "hostapi/MediaLibraryView.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/FeedbackTexts.h"
#include "classicskin/PlayerController.h"
#include "classicskin/PlaylistNormalView.h"
#include "classicskin/PlaylistShadeView.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/PlaylistWindow.h"
#include "platform/StringTable.h"
#include "playback/Playlist.h"
#include "skin/ClassicSkinConfig.h"
#include "skin/CurrentEvent.h"
#include "skin/PlSongDisplay.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/SmallTimerDisplay.h"

#include <QMenu>

#include <cstdint>

namespace kavio {

// Connects the playlist window to the play queue, the host and the main window's player. setUpView
// serves each new content view, at start and again from the shade handler, and looks the view up
// by type, so the list's parts are skipped while the shade strip is in place. Playback changes
// then come in through the refresh methods and go to the displays, while the list's reads and
// edits pass straight to the queue. Strip choices arrive as item numbers, which runStripItem turns
// into one action that may open a further menu.
PlaylistController::PlaylistController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue,
                                       PlaylistWindow& window, MediaLibraryView* mediaLibrary)
    : WindowController(plugin, host, queue)
    , window_(&window)
    , mediaLibrary_(mediaLibrary)
{
}

void PlaylistController::setUpView()
{
    // Each of these steps looks up the current view again instead of sharing a stored pointer,
    // because shading replaces the view and a stored pointer would go stale.
    updatePlaylistTimer();
    wireDelegates();
    wireMenuButtons();
    wireTransport();
    updatePlaylistSettings();
    // Comes after wireDelegates, since the list reads its rows through the data source set there.
    if (auto* base = viewOf<PlaylistBaseView>(window_))
        base->reloadPlaylist();
}

void PlaylistController::installShadeHandler()
{
    // Shading swaps in a fresh content view: it is set up as at start.
    window_->shadeHandler = bind(this, [](PlaylistController* self, SkinWidget*) {
        // The new view carries none of the earlier wiring, so it is set up in full before the
        // title is refreshed.
        self->setUpView();
        self->plugin_.updateTitle();
    });
}

void PlaylistController::wireDelegates()
{
    if (auto* list = viewOf<PlaylistNormalView>(window_)) {
        list->setDelegate(this);
        list->setDataSource(this);
        // Rows dragged from the library are read by the library itself.
        if (mediaLibrary_) {
            // The reader captures the library as a plain pointer, so the library has to live as
            // long as the list can still receive drops.
            list->playlistView->setLibraryRowsReader(
                [library = mediaLibrary_](const QMimeData& mime) { return library->droppedRows(mime); });
        }
    }
}

void PlaylistController::wireMenuButtons()
{
    auto* list = viewOf<PlaylistNormalView>(window_);
    if (!list)
        return;
    list->addButton->onAction = bind(this, &PlaylistController::addMenuChosen);
    list->removeButton->onAction = bind(this, &PlaylistController::removeMenuChosen);
    list->selectButton->onAction = bind(this, &PlaylistController::selectMenuChosen);
    list->miscButton->onAction = bind(this, &PlaylistController::miscMenuChosen);
    list->listButton->onAction = bind(this, &PlaylistController::listMenuChosen);
}

void PlaylistController::wireTransport()
{
    auto* list = viewOf<PlaylistNormalView>(window_);
    if (!list)
        return;
    // The small transport buttons call the same PlayerController methods as the main window, so
    // both windows behave alike. Adding a button takes one more row here.
    const std::vector<std::pair<Button*, void (PlayerController::*)()>> buttons{
        {list->previousButton, &PlayerController::previousPressed},
        {list->playButton, &PlayerController::playPressed},
        {list->pauseButton, &PlayerController::pausePressed},
        {list->stopButton, &PlayerController::stopPressed},
        {list->nextButton, &PlayerController::nextPressed},
        {list->ejectButton, &PlayerController::ejectPressed}};
    PlayerController* player = &plugin_.playerController();
    // The method pointer is copied into the handler because the table is gone when this function
    // returns, long before a click.
    for (const auto& [button, method] : buttons)
        button->action = bind(player, [method](PlayerController* self, Button*) { (self->*method)(); });
}

// ---------------------------------------------------------------- refreshes

void PlaylistController::updatePlaylistSettings()
{
    const ClassicSkinCommonConfig& common = ClassicSkinConfig::shared().common;
    const PlaylistRowOptions rows = host_.playlistRowOptions();
    if (auto* list = viewOf<PlaylistNormalView>(window_)) {
        list->playlistView->setRowOptions(rows, common.enableFontAntialiasing);
        list->oldSchoolMode = common.oldSchoolPlaylistButtonBehavior;
        // Setting the flag on the view changes nothing in the strips by itself; this call copies
        // it to each of them.
        list->applyOldSchoolMode();
    }
    if (auto* shade = viewOf<PlaylistShadeView>(window_)) {
        PlSongDisplay* line = shade->plSongDisplay;
        line->fontName = rows.fontName;
        line->useSkinFont = rows.skinFont;
        line->antialiasText = common.enableFontAntialiasing;
        // The font name, skin font and antialiasing fields are set first, because updateFont takes
        // no arguments and has to work from what the line already holds.
        line->updateFont();
        line->update();
    }
}

void PlaylistController::updatePlaylistTimer()
{
    auto* list = viewOf<PlaylistNormalView>(window_);
    if (!list)
        return;
    // Hides the digits before setState runs, and the order matters: playing shows them again and
    // stopped hides them, but a pause leaves visibility alone, so a blink in its hidden half stays
    // hidden.
    if (plugin_.displayFlashIsHidden())
        list->timerDisplay->setVisible(false);
    list->setState(playState(host_.playbackState()));
    list->timerDisplay->totalDuration = host_.duration();
    // Without a known position the digits keep their earlier value instead of dropping to zero.
    if (const std::optional<long long> position = wholeSeconds(host_.position())) {
        list->timerDisplay->duration = *position;
        list->timerDisplay->updateTime();
    }
    list->timerDisplay->coreApi = plugin_.timerMode();
}

void PlaylistController::scrollToActiveItem()
{
    if (auto* list = viewOf<PlaylistNormalView>(window_))
        list->playlistView->scrollToItem();
}

void PlaylistController::setState(const PlayState& state)
{
    if (auto* list = viewOf<PlaylistNormalView>(window_))
        list->setState(state);
}

void PlaylistController::setDuration(std::optional<double> duration)
{
    // Stores the total without calling updateTime, so the digits are worked out again at the next
    // position tick.
    if (auto* list = viewOf<PlaylistNormalView>(window_))
        list->timerDisplay->totalDuration = duration;
}

void PlaylistController::showPosition(long long seconds)
{
    // A hidden or covered window shows nothing: it catches up at the first
    // tick after it comes back.
    if (!window_->isDrawnOnScreen())
        return;
    if (auto* list = viewOf<PlaylistNormalView>(window_)) {
        list->timerDisplay->duration = seconds;
        list->timerDisplay->updateTime();
    }
}

void PlaylistController::setTimeShown(bool shown)
{
    if (auto* list = viewOf<PlaylistNormalView>(window_))
        list->timerDisplay->setVisible(shown);
}

void PlaylistController::showActiveEntry(const std::optional<QString>& title, const std::optional<QString>& length)
{
    // Goes through the base type, so the shade strip, which has no list, gets the empty default
    // instead of needing a check.
    if (auto* base = viewOf<PlaylistBaseView>(window_))
        base->reloadPlaylist();
    if (auto* shade = viewOf<PlaylistShadeView>(window_)) {
        // Without a title the line shows its placeholder.
        shade->plSongDisplay->showSong(title, title ? length : std::nullopt);
    }
    // The queue keeps the sums: one read, whatever the size, that a fill
    // under way doesn't hold up.
    const PlaylistSummary summary = queue_.summary();
    // Stays empty when nothing is selected, which lets the text tell "no selection" from a
    // selection of zero length. Otherwise it holds one element, the sum already made by the queue:
    // three selected entries with a sum of 600 give {600}, and a sum that isn't known counts as 0.
    std::optional<std::vector<std::int64_t>> selected;
    if (summary.selectedCount > 0)
        selected.emplace(1, summary.selectedDuration.value_or(0));
    if (auto* list = viewOf<PlaylistNormalView>(window_))
        list->infoDisplay->setText(FeedbackTexts::playlistInfo(selected, summary.totalDuration));
}

// ---------------------------------------------------------------- the strips

void PlaylistController::runStripItem(int item, std::initializer_list<std::function<void()>> actions)
{
    // Item 0 is the strip's lowest; a number past the strip does nothing.
    if (item >= 0 && item < static_cast<int>(actions.size()))
        (*(actions.begin() + item))();
}

void PlaylistController::addMenuChosen(int item)
{
    // The actions are listed from the bottom of the strip upwards, in the same order as the
    // strip's images, so moving one here means moving its sprite row as well.
    runStripItem(item,
                 {[this] { host_.hostCommands().openFiles(false); }, [this] { host_.hostCommands().openFolder(false); },
                  [this] { host_.hostCommands().openUrl(false); }});
}

void PlaylistController::removeMenuChosen(int item)
{
    // This strip has four items where the add, select, misc and list strips have three. Item 3
    // opens the menu of rarer removals here, while the same number on the others is past the end
    // and does nothing.
    runStripItem(item,
                 {[this] { queue_.removeSelected(); }, [this] { queue_.cropSelected(); }, [this] { queue_.clear(); },
                  [this] {
                      showStripMenu(
                          {{"Playlist.RemoveAllDead", [](Playlist& p) { p.removeMissingFiles(); }},
                           {"Playlist.PhysicallyRemoveSelected", [](Playlist& p) { p.physicallyRemoveSelected(); }}});
                  }});
}

void PlaylistController::selectMenuChosen(int item)
{
    runStripItem(
        item, {[this] { queue_.selectAll(); }, [this] { queue_.deselectAll(); }, [this] { queue_.invertSelection(); }});
}

void PlaylistController::miscMenuChosen(int item)
{
    // Items 0 and 2 open menus and change nothing until an entry is picked; item 1 acts at once.
    runStripItem(item, {[this] {
                            showStripMenu(
                                {{"Playlist.GenerateHtmlPlaylist", [](Playlist& p) { p.generateHtmlPlaylist(); }},
                                 {nullptr, nullptr},
                                 {"Playlist.RebuildSelectedTitles", [](Playlist& p) { p.rebuildSelectedTitles(); }}});
                        },
                        [this] { host_.hostCommands().showInfo(); },
                        [this] {
                            using Key = Playlist::SortKey;
                            // Makes one sort action for each key. The key is captured by value
                            // because the entry is triggered after this function has returned.
                            const auto by = [](Key key) { return [key](Playlist& p) { p.sort(key); }; };
                            showStripMenu({{"Playlist.SortByTitle", by(Key::title)},
                                           {"Playlist.SortByArtist", by(Key::artist)},
                                           {"Playlist.SortByAlbum", by(Key::album)},
                                           {"Playlist.SortByTrackNumber", by(Key::trackNumber)},
                                           {"Playlist.SortByLength", by(Key::length)},
                                           {"Playlist.SortByFileName", by(Key::fileName)},
                                           {"Playlist.SortByPathAndFileName", by(Key::path)},
                                           {nullptr, nullptr},
                                           {"Playlist.ReverseList", [](Playlist& p) { p.reverseList(); }},
                                           {"Playlist.RandomizeList", [](Playlist& p) { p.randomize(); }}});
                        }});
}

void PlaylistController::listMenuChosen(int item)
{
    // Item 2 empties the queue just as item 2 of the remove strip does.
    runStripItem(item, {[this] { host_.hostCommands().openPlaylist(); },
                        [this] { host_.hostCommands().savePlaylist(); }, [this] { queue_.clear(); }});
}

// Replacing stripMenu_ deletes the previous menu together with its entries. The menu is a member
// because popup returns at once, and a local one would be destroyed before the user could choose.
// With no current event it is built but not opened, and lastStripMenu can still read it.
void PlaylistController::showStripMenu(const std::vector<std::pair<const char*, std::function<void(Playlist&)>>>& items)
{
    // Built anew each time; a null title is a separator.
    stripMenu_ = std::make_unique<QMenu>();
    for (const auto& [key, action] : items) {
        if (!key) {
            stripMenu_->addSeparator();
            continue;
        }
        QAction* entry = stripMenu_->addAction(StringTable::text(StringTable::classicSkin, QString::fromLatin1(key)));
        // The action is copied, since the caller's list is a temporary that no longer exists when
        // the entry is triggered. The queue is passed in at that moment.
        connect(entry, &QAction::triggered, this, [this, action = action] { action(queue_); });
    }
    // The menu opens at the pointer of the press that chose the item.
    if (CurrentEvent::type() != QEvent::None)
        stripMenu_->popup(CurrentEvent::globalPosition().toPoint());
}

// ---------------------------------------------------------------- the list's queue

// The list's reads don't wait for a fill under way: they show what is in.
std::optional<PlaylistItem> PlaylistController::item(int index) const { return queue_.currentItem(index); }

// An index with no entry, such as one past the rows loaded so far, counts as not selected.
bool PlaylistController::isItemSelected(int index) const
{
    const std::optional<PlaylistItem> entry = queue_.currentItem(index);
    return entry && entry->selected;
}

std::optional<int> PlaylistController::firstSelectedIndex() const
{
    // The summary answers the common empty case without building the list of indexes. The list is
    // still checked afterwards, because it may be absent or have become empty between the two
    // reads.
    if (queue_.summary().selectedCount == 0)
        return std::nullopt;
    const auto selected = queue_.selectedIndexes();
    if (!selected || selected->empty())
        return std::nullopt;
    return selected->front();
}

// Takes a fresh summary on each call, as activeIndex does, so two calls in a row may describe
// different states if the queue changes in between.
int PlaylistController::count() const { return queue_.summary().count; }

std::optional<int> PlaylistController::activeIndex() const { return queue_.summary().activeIndex; }

void PlaylistController::swapItems(int first, int second) { queue_.swapItems(first, second); }

void PlaylistController::insert(const QStringList& paths, int index) { queue_.insert(paths, index); }

void PlaylistController::selectItem(int index) { queue_.setSelected(true, index); }

void PlaylistController::deselectItem(int index) { queue_.setSelected(false, index); }

void PlaylistController::activateItem(int index)
{
    // The queue runs its edits in order: the play request sees the new entry.
    queue_.setActiveIndex(index);
    host_.play(std::nullopt);
}

void PlaylistController::deselectAll() { queue_.deselectAll(); }

void PlaylistController::showContextMenu(const QPoint& globalPosition)
{
    // The host may have no menu to offer, and then the click has no effect. The menu is not
    // deleted here.
    if (QMenu* menu = host_.hostCommands().contextMenu())
        menu->popup(globalPosition);
}

} // namespace kavio
