// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/MediaLibraryView.h"
#include "medialibrary/MLPlaylistManagerDelegate.h"
#include "medialibrary/MLSidebarViewItemType.h"
#include "medialibrary/MLSortType.h"
#include "medialibrary/MLSplitView.h"
#include "platform/DispatchQueue.h"
#include "settings/MediaLibraryConfig.h"
#include "skin/MLStyle.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QWidget;

namespace kavio {

class CoreApiService;
class MLAddToLibraryDialog;
class MLComingSoonView;
class MLDatabase;
class MLFilesProcessor;
class MLPlaylistManager;
class MLPlaylistPane;
class MLSidebarView;
class MLSongsManager;
class MLSongsPane;
class MLUICommon;
struct Config;
struct MLTrackItem;

// The controller behind the media-library window. It builds the window's
// content (the sidebar beside one right-hand pane: tracks, a playlist, radio
// or a placeholder), opens the library file, connects every request of the
// sidebar and the panes to the library store, the importer and the host,
// applies the skin's library colours and keeps the tracks list's sort
// settings in the settings tree.
//
// Until a library file has been opened (or chosen, to be made by the first
// store), the sidebar's and the panes' requests reach nothing. Track lists
// are fetched and imports run on a background queue; every load carries a
// generation number and only the newest load's result is shown. Callbacks
// that outlive the controller do nothing.
//
// Threads: main thread, unless said otherwise. Failures of the store are
// logged by the store; nothing throws.
class MLController : public QObject, public MediaLibraryView, private MLPlaylistManagerDelegate {
    Q_OBJECT
public:
    // The right-hand panes; their widgets are owned by the content view.
    struct Panes {
        MLSongsPane* songs = nullptr;
        MLPlaylistPane* playlist = nullptr;
        QWidget* radio = nullptr;
        // Makes the radio pane when it is first shown, when `radio` is null
        // (by default an MLRadioView on the public directory).
        std::function<QWidget*()> makeRadio;
    };
    static constexpr int progressThreshold = 100;
    // A load shows this many rows first, then the whole list: more than the
    // tallest window holds.
    static constexpr std::size_t firstRowsShown = 256;
    static constexpr int searchDelayMs = 300;
    // An import stores its records in batches of this many (one
    // transaction each) while it reads the next ones.
    static constexpr std::size_t importBatchSize = 2048;

    // Builds everything with the program's panes (MLSongsView,
    // MLPlaylistView and MLRadioView); opens nothing. Reads the
    // sort settings of `config` (an unknown sort type is title order).
    MLController(CoreApiService& coreApi, Config& config);
    // The same with given panes (any null one is the program's own).
    MLController(CoreApiService& coreApi, Config& config, Panes panes);
    ~MLController() override;

    // Whether a missing library file is made now or by the first request
    // that stores something in it.
    enum class Creation { now, onFirstStore };
    // Opens (creating when missing) the library file and installs the
    // callbacks; false, with nothing changed and nothing logged, when it
    // can't be opened (the caller decides whether to report it).
    //
    // With Creation::onFirstStore and nothing at `path` (no file, no link),
    // nothing is opened or made yet: the callbacks go in, the panes show an
    // empty library, and the first import or new playlist makes the file
    // (an error is logged then when it can't be made). A library that is
    // only looked at is never created, and starts no SQLite.
    bool openDatabase(const QString& path, Creation creation = Creation::now);
    bool hasDatabase() const { return database_ != nullptr; }
    // The file the first store will make, while none is open.
    const std::optional<QString>& unmadeDatabasePath() const { return unmadePath_; }
    // Writes the sort type, direction and column order into the settings
    // tree (the caller writes the file).
    void saveConfig();
    void applyStyle(const MLStyle& style);

    // Refills the tracks list in the background (all tracks for none or an
    // empty text, else those whose title or artist contains it).
    void loadTracks(const std::optional<QString>& query);
    // Applies `query` 0.3 s after the last call.
    void scheduleSearch(const QString& query);
    // Adds dropped files and folders to the library in the background.
    void importFiles(const QStringList& paths);
    // "Add to Library...": opens the dialog that chooses files and folders
    // (or raises the one open); what it chooses is imported as a drop is.
    void showAddToLibraryDialog();
    MLAddToLibraryDialog* addToLibraryDialog() const;
    // Shows the pane of a sidebar row.
    void selectSidebarItem(const MLSidebarViewItemType& item);

    // MediaLibraryView. When the window that hosted the content deleted
    // it, a new content view is built in the same state.
    QWidget* view() override;
    void reloadStyle(const MediaLibraryColors& colors) override;
    std::optional<QStringList> droppedRows(const QMimeData& mime) const override;

    // Parts, for the host and for tests.
    MLSplitView* mlView() const { return mlView_; }
    MLSidebarView* sideBarView() const { return sideBarView_; }
    MLSongsPane* songsView() const { return songsView_; }
    // The library playlists' pane, made when first asked for (a playlist
    // shown, its items loaded) unless one was given.
    MLPlaylistPane* playlistView();
    // Null until the radio pane is first shown (unless one was given).
    QWidget* radioView() const { return radioView_; }
    MLComingSoonView* comingSoonView() const { return comingSoonView_; }
    // The right-hand pane shown now.
    QWidget* currentPane() const;
    MLUICommon& uiCommon() const { return *uiCommon_; }
    MLPlaylistManager& playlistManager() const { return *playlistManager_; }
    const std::shared_ptr<MLDatabase>& database() const { return database_; }
    const std::optional<QString>& searchQueryCache() const { return searchQueryCache_; }
    MLSortType sortType() const { return sortType_; }
    bool sortDirectionAscending() const { return sortDirectionAscending_; }
    // Blocks until every background load and import queued so far has run
    // (their results still arrive through the event loop).
    void waitForBackgroundWork();

signals:
    // A load's whole result was put into the tracks pane (after its first
    // rows, when there were more than firstRowsShown).
    void tracksShown();
    // An import has ended (its tracks stored; the reload follows).
    void importFinished();

private:
    void build(Panes panes);
    void buildViews(Panes panes, const MediaLibraryConfig& settings);
    void rebuildViews();
    void installCallbacks();
    void installRadioCallbacks();
    // A library file is open or waits to be made: the panes' requests are
    // wired.
    bool hasLibrary() const { return database_ || unmadePath_; }
    // Before a request stores something: makes the waiting file. False when
    // there is no library to store in.
    bool makeDatabaseIfWaiting();
    // The radio pane, made now if it wasn't yet.
    QWidget* radioPane();
    void playlistsLoaded(const std::vector<MLPlaylistName>& playlists) override;
    void playlistItemsLoaded(const std::vector<MLPlaylistItem>& items) override;
    void showPane(QWidget* pane);
    void reloadTracks();
    QStringList supportedExtensions() const;

    // The requests of the panes and the sidebar.
    void playPaths(const QStringList& paths, std::optional<int> index);
    void enqueuePaths(const QStringList& paths);
    QStringList playlistLocations(std::int64_t playlistId) const;
    QStringList allTrackPaths() const;
    void removeTracks(const std::vector<std::int64_t>& trackIds);
    void deleteTrackFiles(const std::vector<MLTrackItem>& tracks);
    void removeDeadTracks();
    void editTracks(const std::vector<MLTrackItem>& tracks, bool reloadPlaylist);
    void editPlaylistItems(const std::vector<MLPlaylistItem>& items);
    void createPlaylist(const std::vector<std::int64_t>& trackIds, const QStringList& itemTexts);
    void renamePlaylist(std::int64_t playlistId, const QString& currentName);
    void deletePlaylist(std::int64_t playlistId);
    void removePlaylistItems(const std::vector<std::int64_t>& itemIds);
    void storePlaylistOrder();
    void addFilesToPlaylist(const QStringList& paths);

    CoreApiService& coreApi_;
    Config& config_;
    QPointer<MLSplitView> mlView_;
    QStackedWidget* panes_ = nullptr;
    std::shared_ptr<MLFilesProcessor> filesProcessor_;
    std::shared_ptr<MLPlaylistManager> playlistManager_;
    std::shared_ptr<MLSongsManager> songsManager_;
    std::shared_ptr<MLUICommon> uiCommon_;
    MLSidebarView* sideBarView_ = nullptr;
    MLSongsPane* songsView_ = nullptr;
    QWidget* radioView_ = nullptr;
    std::function<QWidget*()> makeRadio_;
    MLComingSoonView* comingSoonView_ = nullptr;
    MLPlaylistPane* playlistView_ = nullptr;
    // Sets the playlist pane's callbacks; set with the others once there is a library.
    std::function<void(MLPlaylistPane&)> wirePlaylist_;
    std::shared_ptr<MLDatabase> database_;
    std::optional<QString> unmadePath_;
    std::optional<MLStyle> style_;
    QPointer<MLAddToLibraryDialog> addToLibraryDialog_;
    std::optional<QString> searchQueryCache_;
    QString pendingSearch_;
    MLSortType sortType_ = MLSortType::title;
    bool sortDirectionAscending_ = true;
    QTimer searchTimer_;
    // Raised by each load on the main thread; a background load reads it to
    // skip the rest of its work once a newer one was asked for.
    std::atomic<std::uint64_t> loadGeneration_{0};
    // Declared last, destroyed first: waits for the background work while
    // everything it uses still exists.
    DispatchQueue background_{"MLController", DispatchQueue::Kind::Concurrent};
};

} // namespace kavio
