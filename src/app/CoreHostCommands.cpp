// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CoreHostCommands.h"

#include "platform/log/Logger.h"
#include "app/CoreApi.h"
#include "hostapi/CoreApiFileServices.h"
#include "dialogs/OnlineInfoPanel.h"
#include "dialogs/OpenPanel.h"
#include "dialogs/SavePanel.h"
#include "dialogs/SearchItemPanel.h"
#include "dialogs/UrlPanel.h"
#include "dialogs/SelectorWrapper.h"
#include "foundation/UrlUtil.h"
#include "platform/StringTable.h"
#include "playback/AudioEngine.h"
#include "playback/PlaylistManager.h"
#include "tags/TagLibWrapper.h"
#include "tageditor/MetadataEditor.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kavio {

// Turns user commands into modal panels and passes the result to the host or the play queue.
// Panels live on the stack of the command that opens them, so their handlers can refer to locals
// and to this object while the panel runs. Commands on the selection start from sortedSelection(),
// map the indexes to paths and drop remote addresses where only files make sense. The event loop
// keeps turning under a modal panel, so other calls can arrive meanwhile; infoPanel_ and
// preferencesRunning_ exist for that.
const Logger CoreHostCommands::log_{"CoreHostCommands"};

namespace {

QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

// The selected indexes in queue order.
std::vector<int> sortedSelection(const Playlist& playlist)
{
    // A missing selection becomes an empty list, so callers have a single case to test.
    std::vector<int> indexes = playlist.selectedIndexes().value_or(std::vector<int>{});
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// The selected entries' paths in queue order (indexes without an entry
// skipped).
QStringList selectedPaths(const Playlist& playlist, const std::vector<int>& indexes)
{
    QStringList paths;
    for (int index : indexes)
        if (const std::optional<PlaylistItem> item = playlist.item(index))
            paths << item->path;
    return paths;
}

QStringList localPaths(const QStringList& paths)
{
    QStringList local;
    for (const QString& path : paths)
        if (!isRemoteURL(path))
            local << path;
    return local;
}

} // namespace

const char* const CoreHostCommands::doNotShowEditWarningKey = "DoNotShowEditWarningKey";

CoreHostCommands::CoreHostCommands(CoreApi& host)
    : host_(host)
{
}

CoreHostCommands::~CoreHostCommands() = default;

// A pointer cast gives null for another queue type instead of throwing; savePlaylist() and
// showSearch() return on null.
PlaylistManager* CoreHostCommands::playlistManager() const { return dynamic_cast<PlaylistManager*>(&host_.playlist()); }

void CoreHostCommands::centre(QWidget& panel)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the window's decorations, and the available area leaves out desktop
    // panels. A 400 by 300 frame on a 1920 by 1040 area starting at 0, 0 is moved to 760, 370.
    QRect frame = panel.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    panel.move(frame.topLeft());
}

// ---------------------------------------------------------------- open panels

void CoreHostCommands::openPlaylist()
{
    OpenPanel panel;
    panel.setWindowTitle(text("OpenPlaylistTitleKey"));
    panel.setAllowedFileTypes(host_.playlistFormatExtensions());
    panel.setAllowsMultipleSelection(false);
    // The true makes the chosen playlist replace the queue. The emptiness test is needed because
    // front() on an empty list is undefined.
    panel.selectedHandler = [this](const QStringList& paths) {
        if (!paths.isEmpty())
            host_.loadItems({paths.front()}, true);
    };
    panel.run();
}

// The flag picks the title and is also handed to loadItems(), so what the panel announces matches
// what happens to the queue.
void CoreHostCommands::openFiles(bool clearPlaylist)
{
    OpenPanel panel;
    panel.setWindowTitle(text(clearPlaylist ? "OpenFilesTitleKey" : "AddFilesTitleKey"));
    panel.setAllowedFileTypes(host_.supportedExtensions());
    // The queue opens playlists too.
    panel.setPlaylistFileTypes(host_.playlistFormatExtensions());
    panel.selectedHandler = [this, clearPlaylist](const QStringList& paths) { host_.loadItems(paths, clearPlaylist); };
    panel.run();
}

void CoreHostCommands::openFolder(bool clearPlaylist)
{
    OpenPanel panel;
    panel.setWindowTitle(text(clearPlaylist ? "OpenFolderTitleKey" : "AddFolderTitleKey"));
    panel.setOnlyDirectorySelection(true);
    panel.selectedHandler = [this, clearPlaylist](const QStringList& paths) { host_.loadItems(paths, clearPlaylist); };
    panel.run();
}

void CoreHostCommands::openUrl(bool clearPlaylist)
{
    UrlPanel panel;
    panel.setClearPlaylistWhenAddItems(clearPlaylist);
    // Opening an address plays it, as a file opened from outside plays;
    // adding one leaves the player alone.
    panel.useHistoryOf(host_.config(), [this, clearPlaylist](const QString& address) {
        host_.loadItems({address}, clearPlaylist);
        if (clearPlaylist)
            host_.play();
    });
    centre(panel);
    panel.runModal();
}

// ---------------------------------------------------------------- saving

void CoreHostCommands::savePlaylist()
{
    PlaylistManager* queue = playlistManager();
    if (!queue)
        return;
    SavePanel panel;
    panel.savePanel()->setWindowTitle(text("SavePlaylistTitleKey"));
    // Only the formats the queue can write are offered (a CUE sheet is read,
    // never written: choosing it saved nothing).
    std::vector<SavePanel::Format> formats;
    for (const auto& format : host_.playlist().playlistFormats()) {
        if (!format->canSave())
            continue;
        const QStringList& extensions = format->fileExtensions();
        // A format that lists no extension is still offered, with an empty one, as front() must
        // not be called on an empty list.
        formats.push_back({extensions.isEmpty() ? QString() : extensions.front(), format->description()});
    }
    panel.setFormats(std::move(formats));
    QCheckBox* absolutePaths = panel.accessoryView()->checkBox();
    // The queue writes the file on its own thread once the panel is gone.
    panel.completionHandler = [queue, absolutePaths](const QString& path) {
        // The box is read when the user saves, not when the handler is set, so the final choice
        // counts.
        queue->savePlaylist(path, absolutePaths->isChecked());
    };
    panel.run();
}

// ---------------------------------------------------------------- information and tags

std::optional<QString> CoreHostCommands::playingPath() const
{
    // An active entry alone doesn't mean something plays: CorePlaylistApi::replace() stops the
    // engine and then makes entry 0 active.
    if (!host_.audioEngine().hasStream())
        return std::nullopt;
    const std::optional<int> active = host_.playlist().activeIndex();
    if (!active)
        return std::nullopt;
    const std::optional<PlaylistItem> item = host_.playlist().item(*active);
    if (!item)
        return std::nullopt;
    return item->path;
}

void CoreHostCommands::showInfo()
{
    const std::vector<int> indexes = sortedSelection(host_.playlist());
    if (indexes.empty())
        return;
    const QStringList paths = selectedPaths(host_.playlist(), indexes);

    // Both sizes are tested because selectedPaths() skips indexes without an entry: two selected
    // indexes can yield one path, and that is not a single selection.
    if (indexes.size() == 1 && paths.size() == 1 && isRemoteURL(paths.front())) {
        OnlineInfoPanel panel(paths.front());
        // Set before the panel runs so that streamMetadataChanged(), called from the event loop
        // meanwhile, can reach it. The panel is a local, so the pointer is cleared again before
        // this block ends.
        infoPanel_ = &panel;
        // Filled once up front, since streamMetadataChanged() only brings later changes.
        panel.updateFromPlaying(playingPath(), host_.audioEngine().streamMeta());
        centre(panel);
        panel.runModal();
        infoPanel_.clear();
        return;
    }

    // In a mixed selection the streams drop out: two files and one stream open the editor on the
    // two files.
    const QStringList local = localPaths(paths);
    if (local.isEmpty())
        return;
    // The indexes are captured by value because the vector is a local; the completion rereads tags
    // for the whole selection, not just the edited files.
    editMetadata(local, [this, indexes] { host_.playlist().readTags(indexes); });
}

void CoreHostCommands::streamMetadataChanged()
{
    // The QPointer is null when no information panel runs, and the visibility test covers one that
    // exists but isn't on screen.
    if (!infoPanel_ || !infoPanel_->isVisible())
        return;
    infoPanel_->updateFromPlaying(playingPath(), host_.audioEngine().streamMeta());
}

void CoreHostCommands::editMetadata(const QStringList& paths, std::function<void()> completion)
{
    const QStringList local = localPaths(paths);
    // With no local file left the method returns without calling the completion, so a caller can't
    // count on hearing back.
    if (local.isEmpty())
        return;
    MetadataEditor editor(TagLibWrapper(), std::move(completion), QString::fromLatin1(doNotShowEditWarningKey));
    editor.edit(local);
}

// ---------------------------------------------------------------- search and preferences

void CoreHostCommands::showSearch()
{
    PlaylistManager* queue = playlistManager();
    if (!queue)
        return;
    SearchItemPanel panel(*queue);
    panel.setCompletion([this](int index) { host_.play(index); });
    centre(panel);
    panel.runModal();
}

void CoreHostCommands::showPreferences()
{
    if (!preferencesHandler_ || preferencesRunning_)
        return;
    // Set before the handler runs, because its modal window turns the event loop and this method
    // can be entered again from there.
    preferencesRunning_ = true;
    // A copy: the handler may install another one while it runs.
    const std::function<void()> handler = preferencesHandler_;
    handler();
    preferencesRunning_ = false;
}

// ---------------------------------------------------------------- context menu

void CoreHostCommands::playLowestSelected()
{
    const std::vector<int> indexes = sortedSelection(host_.playlist());
    // The list is sorted, so a selection of 5, 2 and 9 plays entry 2.
    if (!indexes.empty())
        host_.play(indexes.front());
}

void CoreHostCommands::revealSelected()
{
    const std::vector<int> indexes = sortedSelection(host_.playlist());
    if (indexes.empty())
        return;
    QStringList files;
    for (const QString& path : selectedPaths(host_.playlist(), indexes))
        if (!isRemoteURL(path) && QFileInfo::exists(path))
            files << path;
    // The list may be empty, when the selection holds only streams or missing files;
    // CoreFileApi::showInFinder() returns at once then.
    host_.fileServices().showInFinder(files);
}

// The caller borrows the menu: contextMenu_ owns it, and the actions belong to the menu. The
// commands capture this, which is sound because the menu is destroyed along with this object.
QMenu* CoreHostCommands::contextMenu()
{
    if (contextMenu_)
        return contextMenu_.get();
    contextMenu_ = std::make_unique<QMenu>();
    QMenu* menu = contextMenu_.get();
    const auto add = [menu](const char* key, std::function<void()> command) {
        QAction* action = menu->addAction(text(key));
        // The key serves as the object name, so an action can be found without depending on its
        // displayed text.
        action->setObjectName(QString::fromLatin1(key));
        SelectorWrapper::attach(action, [command = std::move(command)](QAction*) { command(); });
    };
    add("PlaylistContextMenuPlayItemsKey", [this] { playLowestSelected(); });
    menu->addSeparator();
    add("PlaylistContextMenuRemoveItemsKey", [this] { host_.playlist().removeSelected(); });
    add("PlaylistContextMenuCropItemsKey", [this] { host_.playlist().cropSelected(); });
    menu->addSeparator();
    add("PlaylistContextMenuInfoItemsKey", [this] { showInfo(); });
    menu->addSeparator();
    add("PlaylistContextMenuOpenInFinderItemsKey", [this] { revealSelected(); });
    return menu;
}

} // namespace kavio
