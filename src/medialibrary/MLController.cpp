// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLController.h"

#include "hostapi/CoreApiFileServices.h"
#include "hostapi/CoreApiPlaylistServices.h"
#include "hostapi/CoreApiService.h"
#include "foundation/FilesUtil.h"
#include "foundation/UrlUtil.h"
#include "medialibrary/MLAddToLibraryDialog.h"
#include "medialibrary/MLComingSoonView.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLFilesProcessor.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLPlaylistManager.h"
#include "medialibrary/MLPlaylistPane.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLRadioView.h"
#include "medialibrary/MLPlaylistView.h"
#include "medialibrary/MLSidebarView.h"
#include "medialibrary/MLSongsManager.h"
#include "medialibrary/MLSongsPane.h"
#include "medialibrary/MLSongsView.h"
#include "medialibrary/MLSplitView.h"
#include "medialibrary/MLTracksRepository.h"
#include "medialibrary/MLUICommon.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "platform/log/Logger.h"
#include "settings/Config.h"
#include "skin/MLMapper.h"

#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>

#include <exception>
#include <map>

namespace kavio {

namespace {

// Ties the library's panes, its database, the import and the host's player together. Opening a
// database hands it to the managers, starts a track load and installs callbacks, which carry
// actions from the panes to controller methods; these change the database and then reload what is
// shown. Track loads and imports run on background_ and post their results back to the
// controller's thread, where a generation number drops loads that a newer one has overtaken. The
// window may delete the content view, so mlView_ can be null between uses until view() builds a
// new one.
QString ml(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromUtf8(key)); }

QFont systemFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

void styleComingSoon(MLComingSoonView& view, const MLStyle& style)
{
    // setStyle covers only the background the view paints itself; the label draws with its own
    // palette and font. Starting from the label's present palette changes nothing but the text
    // colour.
    view.setStyle(style);
    QPalette palette = view.label()->palette();
    palette.setColor(QPalette::WindowText, style.textColor);
    view.label()->setPalette(palette);
    view.label()->setFont(systemFont(16));
    view.update();
}

QStringList filePaths(const std::vector<MLTrackItem>& tracks)
{
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(tracks.size()));
    for (const auto& track : tracks)
        paths << track.filePath;
    return paths;
}

} // namespace

// With empty Panes, build() makes the standard songs view and leaves the playlist and radio panes
// to be made on demand.
MLController::MLController(CoreApiService& coreApi, Config& config)
    : MLController(coreApi, config, Panes{})
{
}

MLController::MLController(CoreApiService& coreApi, Config& config, Panes panes)
    : coreApi_(coreApi)
    , config_(config)
    , filesProcessor_(std::make_shared<MLFilesProcessor>())
    , playlistManager_(std::make_shared<MLPlaylistManager>())
    , songsManager_(std::make_shared<MLSongsManager>())
    , uiCommon_(std::make_shared<MLUICommon>())
{
    // Runs in the body, after the initialisers, because it already needs the playlist manager.
    build(panes);
}

void MLController::build(Panes panes)
{
    const MediaLibraryConfig& settings = config_.mediaLibrary;
    // A stored sort name that isn't known falls back to title.
    sortType_ = mlSortTypeFromRaw(settings.sortType).value_or(MLSortType::title);
    sortDirectionAscending_ = settings.sortAscending;
    // Undone in the destructor: the manager is shared, and must not call a controller that is
    // gone.
    playlistManager_->setDelegate(this);
    buildViews(panes, settings);

    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(searchDelayMs);
    // The typed text becomes the active query only when the timer fires. Until then, other reloads
    // go on using the previous query.
    connect(&searchTimer_, &QTimer::timeout, this, [this] {
        searchQueryCache_ = pendingSearch_;
        loadTracks(searchQueryCache_);
    });
}

// Makes the whole widget tree anew, at construction and again after a window deleted the old one.
// The pane pointers are overwritten, so a rebuild with empty Panes sets the playlist and radio
// panes back to "not made yet".
void MLController::buildViews(Panes panes, const MediaLibraryConfig& settings)
{
    mlView_ = new MLSplitView;
    sideBarView_ = new MLSidebarView;
    songsView_ = panes.songs ? panes.songs : new MLSongsView;
    // The playlist pane is made when first needed (playlistView()), the
    // radio pane when first shown (radioPane()), unless one is given.
    playlistView_ = panes.playlist;
    radioView_ = panes.radio;
    // A rebuild passes no maker, so one given at construction stays in makeRadio_ and serves the
    // new tree as well.
    if (panes.makeRadio)
        makeRadio_ = std::move(panes.makeRadio);
    comingSoonView_ = new MLComingSoonView;
    songsView_->restoreTableState(settings);

    // The right-hand side holds every pane; the one shown is "the" pane.
    panes_ = new QStackedWidget;
    panes_->addWidget(songsView_->paneWidget());
    if (playlistView_)
        panes_->addWidget(playlistView_->paneWidget());
    if (radioView_)
        panes_->addWidget(radioView_);
    panes_->addWidget(comingSoonView_);
    panes_->setCurrentWidget(songsView_->paneWidget());
    mlView_->setPanes(sideBarView_, panes_);
    mlView_->setSizes({MLSidebarView::defaultWidth, 300});
}

void MLController::rebuildViews()
{
    // The window that hosted the content deleted it (a plug-in went away):
    // a new content view, in the state the old one would show.
    MediaLibraryConfig settings = config_.mediaLibrary;
    // The current sort order lives in the members and reaches config_ only in saveConfig(), so the
    // copied settings are brought up to date before the new table is restored from them.
    settings.sortType = QString::fromUtf8(rawValue(sortType_));
    settings.sortAscending = sortDirectionAscending_;
    buildViews(Panes{}, settings);
    if (style_)
        applyStyle(*style_);
    // The old callbacks and rows went with the deleted panes, so the new ones are filled and wired
    // again.
    if (hasLibrary()) {
        playlistManager_->reloadPlaylists();
        reloadTracks();
        installCallbacks();
    }
}

MLController::~MLController()
{
    // Work on the queue uses `this`, so the controller may not go before that work has ended:
    // cancel() shortens a running import, then the barrier waits. Results still posted to this
    // object are discarded by Qt when it is destroyed.
    filesProcessor_->cancel();
    background_.syncBarrier([] {});
    playlistManager_->setDelegate(nullptr);
    // The content view goes with the controller unless its window took and
    // deleted it already.
    delete mlView_.data();
}

void MLController::waitForBackgroundWork()
{
    background_.syncBarrier([] {});
}

QWidget* MLController::view()
{
    // mlView_ is null once a window has deleted the content; asking for the view then makes a new
    // one in the last state.
    if (!mlView_)
        rebuildViews();
    return mlView_;
}

void MLController::reloadStyle(const MediaLibraryColors& c)
{
    // The colours are passed by position, so their order must follow that of MLStyle's fields.
    applyStyle(MLStyle{c.backgroundColor, c.textColor, c.selectedColor, c.dividerColor, c.listviewHeaderBackgroundColor,
                       c.listviewHeaderTextColor, c.windowBackgroundColor});
}

// Nothing is returned when the drop isn't taken: the format is missing, the data can't be read, or
// no row gives a usable path. Only unreadable data is logged.
std::optional<QStringList> MLController::droppedRows(const QMimeData& mime) const
{
    if (!mime.hasFormat(MLClipboardCodec::mimeType()))
        return std::nullopt;
    QString error;
    const std::optional<MLClipboardCodec::Payload> payload = MLClipboardCodec::read(mime, &error);
    if (!payload) {
        // Another program may put anything under the type; the drop is refused.
        Logger("MLController").error("Can't read the dropped library rows: %@", {error});
        return std::nullopt;
    }
    QStringList paths = MLClipboardCodec::dropPaths(*payload);
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

QWidget* MLController::currentPane() const { return mlView_ ? panes_->currentWidget() : nullptr; }

QStringList MLController::supportedExtensions() const
{
    QStringList extensions;
    // Lower-cased so that expandPaths() gets one spelling, whatever case the host reports.
    for (const QString& extension : coreApi_.supportedExtensions())
        extensions << extension.toLower();
    return extensions;
}

// ----------------------------------------------------------------- opening

bool MLController::openDatabase(const QString& path, Creation creation)
{
    const QFileInfo file(path);
    // Here a missing file is not created: its path is remembered, the call succeeds and the
    // callbacks go in, so that the first store can make the library. exists() follows links, so
    // the symlink test is needed to treat a link with a missing target as an existing library.
    if (creation == Creation::onFirstStore && !database_ && !file.exists() && !file.isSymLink()) {
        unmadePath_ = path;
        installCallbacks();
        return true;
    }
    std::shared_ptr<MLDatabase> database;
    try {
        // Opened into a local first. When this throws, the library in use and unmadePath_ stay as
        // they were, so a later call can try again.
        database = std::make_shared<MLDatabase>(path);
    } catch (const std::exception&) {
        return false;
    }
    database_ = database;
    unmadePath_.reset();
    // The managers need the new database before the reloads below ask them for its contents.
    playlistManager_->setDatabase(database);
    songsManager_->setDatabase(database);
    playlistManager_->reloadPlaylists();
    loadTracks(searchQueryCache_);
    installCallbacks();
    return true;
}

bool MLController::makeDatabaseIfWaiting()
{
    if (database_)
        return true;
    // Copied because openDatabase() takes the path by reference and clears unmadePath_ when it
    // succeeds.
    const std::optional<QString> path = unmadePath_;
    if (!path)
        return false;
    // After a failure the path is still waiting, so the next store tries again.
    if (openDatabase(*path))
        return true;
    Logger("MLController").error("Can't make the media library %@", {*path});
    return false;
}

// May run more than once: when a waiting library is made after its callbacks were installed, and
// after a rebuild. Each handler is therefore set by assignment, which replaces the earlier one
// instead of adding a second.
void MLController::installCallbacks()
{
    QPointer<MLController> self(this);
    // Every callback holds the controller weakly.
    const auto guarded = [self](auto body) {
        // Wraps a body that takes the controller first and then whatever the pane passes. Once the
        // controller is gone the callback does nothing.
        return [self, body](auto&&... args) {
            if (self)
                body(*self, std::forward<decltype(args)>(args)...);
        };
    };
    const auto playSelected = guarded(
        [](MLController& c, const QStringList& paths, std::optional<int> index) { c.playPaths(paths, index); });
    const auto enqueueSelected = guarded([](MLController& c, const QStringList& paths) { c.enqueuePaths(paths); });
    const auto showInFinder = guarded([](MLController& c, const QStringList& paths) {
        if (!paths.isEmpty())
            c.coreApi_.fileServices().showInFinder(paths);
    });
    const auto newPlaylist = guarded([](MLController& c, const std::vector<std::int64_t>& ids,
                                        const QStringList& texts) { c.createPlaylist(ids, texts); });
    const auto removeDead = guarded([](MLController& c) { c.removeDeadTracks(); });

    MLSongsPane& songs = *songsView_;
    songs.addFilesCallback = guarded([](MLController& c, const QStringList& paths) {
        if (!paths.isEmpty())
            c.importFiles(paths);
    });
    songs.addToLibraryCallback = guarded([](MLController& c) { c.showAddToLibraryDialog(); });
    songs.searchQueryDidChange = guarded([](MLController& c, const QString& text) { c.scheduleSearch(text); });
    songs.removeSelectedTracksFromLibraryCallback = guarded(
        [](MLController& c, const std::vector<std::int64_t>& ids) { c.removeTracks(ids); });
    songs.physicallyRemoveSelectedTracksCallback = guarded(
        [](MLController& c, const std::vector<MLTrackItem>& tracks) { c.deleteTrackFiles(tracks); });
    songs.removeDeadTracksFromLibraryCallback = removeDead;
    // These two come straight from the playlist manager and don't pass through the controller.
    songs.allPlaylists = playlistManager_->allPlaylistsCallback();
    songs.addItemsToPlaylist = playlistManager_->addItemsToPlaylistCallback();
    songs.showInFinder = showInFinder;
    songs.playSelected = playSelected;
    songs.enqueueSelected = enqueueSelected;
    songs.itemsInfo = guarded(
        [](MLController& c, const std::vector<MLTrackItem>& tracks) { c.editTracks(tracks, false); });
    songs.reloadDataWithSorting = guarded([](MLController& c, MLSortType type, bool ascending) {
        // The members are the one record of the current order: later loads, playing all tracks and
        // saveConfig() read it there.
        c.sortType_ = type;
        c.sortDirectionAscending_ = ascending;
        c.reloadTracks();
    });
    songs.createPlaylistWithItems = newPlaylist;
    songs.shownColumnsChanged = guarded([](MLController& c) {
        // Written to the settings at once, unlike the sort order, which waits for saveConfig().
        c.config_.mediaLibrary.hiddenColumns = c.songsView_->hiddenColumns();
        // A search looks in the shown columns: one under way is run again.
        if (c.searchQueryCache_ && !c.searchQueryCache_->isEmpty())
            c.reloadTracks();
    });

    // Kept for a playlist pane made later.
    wirePlaylist_ = [=](MLPlaylistPane& playlist) {
        playlist.playSelected = playSelected;
        playlist.enqueueSelected = enqueueSelected;
        playlist.itemsInfo = guarded(
            [](MLController& c, const std::vector<MLPlaylistItem>& items) { c.editPlaylistItems(items); });
        playlist.removeSelected = guarded(
            [](MLController& c, const std::vector<std::int64_t>& ids) { c.removePlaylistItems(ids); });
        playlist.updateItemsPositionsCallback = guarded([](MLController& c) { c.storePlaylistOrder(); });
        playlist.showInFinder = showInFinder;
        playlist.addFilesCallback = guarded(
            [](MLController& c, const QStringList& paths) { c.addFilesToPlaylist(paths); });
    };
    // A pane that exists already is wired now; playlistView() does it for one made later.
    if (playlistView_)
        wirePlaylist_(*playlistView_);

    MLSidebarView& sidebar = *sideBarView_;
    sidebar.createNewPlaylistHandler = newPlaylist;
    sidebar.renamePlaylistHandler = guarded(
        [](MLController& c, std::int64_t id, const QString& name) { c.renamePlaylist(id, name); });
    sidebar.deletePlaylistHandler = guarded([](MLController& c, std::int64_t id) { c.deletePlaylist(id); });
    sidebar.addToPlaylistHandler = playlistManager_->addItemsToPlaylistCallback();
    // The entries are read from the database by id, so a playlist can be played without being
    // shown.
    sidebar.playPlaylist = guarded([](MLController& c, std::int64_t id) { c.playPaths(c.playlistLocations(id), {}); });
    sidebar.enqueuePlaylist = guarded(
        [](MLController& c, std::int64_t id) { c.enqueuePaths(c.playlistLocations(id)); });
    sidebar.playAll = guarded([](MLController& c) { c.playPaths(c.allTrackPaths(), {}); });
    sidebar.enqueueAll = guarded([](MLController& c) { c.enqueuePaths(c.allTrackPaths()); });
    sidebar.removeDeadItems = removeDead;
    sidebar.selectItemHandler = guarded(
        [](MLController& c, const MLSidebarViewItemType& item) { c.selectSidebarItem(item); });

    installRadioCallbacks();
}

// Kept apart from installCallbacks() because the radio pane may be made after the other panes were
// wired; radioPane() then calls this alone. A pane that isn't an MLRadioView, such as a
// placeholder, gets no callbacks.
void MLController::installRadioCallbacks()
{
    auto* radio = qobject_cast<MLRadioView*>(radioView_);
    if (!radio)
        return;
    QPointer<MLController> self(this);
    radio->playSelected = [self](const QStringList& urls, std::optional<int> index) {
        if (self)
            self->playPaths(urls, index);
    };
    radio->enqueueSelected = [self](const QStringList& urls) {
        if (self)
            self->enqueuePaths(urls);
    };
    radio->allPlaylists = playlistManager_->allPlaylistsCallback();
    // Stations are handed on as URLs, which createPlaylist() stores as item texts beside any track
    // ids.
    radio->createPlaylistWithItems = [self](const std::vector<std::int64_t>& ids, const QStringList& urls) {
        if (self)
            self->createPlaylist(ids, urls);
    };
    radio->addItemsToPlaylist = playlistManager_->addItemsToPlaylistCallback();
}

MLPlaylistPane* MLController::playlistView()
{
    // A pane made late has missed the earlier styling and wiring, so it gets both here. The result
    // is null when there is neither a pane nor a stack to put one in.
    if (!playlistView_ && panes_) {
        playlistView_ = new MLPlaylistView;
        panes_->insertWidget(1, playlistView_->paneWidget()); // after the tracks, as when given
        if (style_)
            playlistView_->applyStyle(*style_);
        if (wirePlaylist_)
            wirePlaylist_(*playlistView_);
    }
    return playlistView_;
}

QWidget* MLController::radioPane()
{
    if (!radioView_ && panes_) {
        radioView_ = makeRadio_ ? makeRadio_() : new MLRadioView;
        panes_->addWidget(radioView_);
        // radioView_ must be set before this: applyStyle() looks at its type to tell a real radio
        // view from a placeholder that makeRadio_ may return.
        if (style_)
            applyStyle(*style_);
        if (hasLibrary()) // the other panes' callbacks are in
            installRadioCallbacks();
    }
    return radioView_;
}

// ----------------------------------------------------------------- settings and style

void MLController::saveConfig()
{
    MediaLibraryConfig& settings = config_.mediaLibrary;
    settings.sortType = QString::fromUtf8(rawValue(sortType_));
    settings.sortAscending = sortDirectionAscending_;
    // Without a view there are no columns to ask, and the stored column settings stay as they are.
    if (mlView_) {
        settings.sortOrder = songsView_->columnsOrder();
        settings.hiddenColumns = songsView_->hiddenColumns();
    }
}

void MLController::applyStyle(const MLStyle& style)
{
    // Kept even when there is no view, so that a rebuilt view and panes made later can take it up.
    style_ = style;
    if (!mlView_)
        return;
    mlView_->setDivColor(style.dividerColor);
    sideBarView_->applyStyle(style);
    songsView_->applyStyle(style);
    if (playlistView_)
        playlistView_->applyStyle(style);
    // The pane may be of several types: a real radio view applies the style itself, a placeholder
    // is styled from outside, and another widget is left alone.
    if (auto* radio = qobject_cast<MLRadioView*>(radioView_))
        radio->applyStyle(style);
    else if (auto* soon = dynamic_cast<MLComingSoonView*>(radioView_))
        styleComingSoon(*soon, style);
    styleComingSoon(*comingSoonView_, style);
}

// ----------------------------------------------------------------- panes

void MLController::showPane(QWidget* pane)
{
    if (panes_ && pane)
        panes_->setCurrentWidget(pane);
}

void MLController::selectSidebarItem(const MLSidebarViewItemType& item)
{
    QWidget* current = currentPane();
    if (!current)
        return;
    using Kind = MLSidebarViewItemType::Kind;
    switch (item.kind) {
    case Kind::playlist:
        showPane(playlistView()->paneWidget());
        // Reloaded on each choice, even when the pane is already up: all playlists share one pane,
        // so the current pane doesn't tell which playlist it shows.
        playlistManager_->reloadPlaylistItems(item.playlistId);
        return;
    case Kind::audio:
        // Choosing the row again while its pane is up would only repeat the load.
        if (current == songsView_->paneWidget())
            return;
        showPane(songsView_->paneWidget());
        reloadTracks();
        return;
    case Kind::internetRadio:
        // The first choice makes the pane here. Adding it to the stack doesn't make it current, so
        // the test fails and the pane is shown below.
        if (current == radioPane())
            return;
        showPane(radioView_);
        // The directory is asked for its countries until it has answered once.
        if (auto* radio = qobject_cast<MLRadioView*>(radioView_))
            radio->loadCountriesIfNeeded();
        return;
    default:
        // Every other kind of row shares the one placeholder.
        if (current != comingSoonView_)
            showPane(comingSoonView_);
        return;
    }
}

void MLController::playlistsLoaded(const std::vector<MLPlaylistName>& playlists)
{
    if (mlView_)
        sideBarView_->setPlaylists(playlists);
}

void MLController::playlistItemsLoaded(const std::vector<MLPlaylistItem>& items)
{
    // Items may arrive before the playlist pane was ever shown; playlistView() makes it then.
    if (mlView_)
        playlistView()->setItems(items);
}

// ----------------------------------------------------------------- loading

void MLController::reloadTracks() { loadTracks(searchQueryCache_); }

void MLController::loadTracks(const std::optional<QString>& query)
{
    // The worker keeps its own shared pointer, so a database replaced meanwhile lives until this
    // load is done.
    const auto database = database_;
    if (!database)
        return;
    // Each load takes the next number, and only the latest may show its rows. Say a search for "a"
    // is load 5 and one for "ab" is load 6: if the rows of 5 arrive after 6 was asked for, 5 no
    // longer equals loadGeneration_ and they are dropped.
    const std::uint64_t generation = ++loadGeneration_;
    // Order and search fields are copied before the work is queued, so one load uses the same
    // values for both of its reads, even if the user changes them meanwhile.
    const MLSortType sortType = sortType_;
    const bool ascending = sortDirectionAscending_;
    const MLSearchFields fields = songsView_->searchFields();
    background_.async([this, database, query, sortType, ascending, fields, generation] {
        // The first screenfuls are read and shown first: reading and sorting
        // a whole large library takes far longer than the eye waits.
        auto page = database->tracks().fetchFirstTracks(query, sortType, ascending, firstRowsShown, fields);
        const bool complete = page.complete;
        QMetaObject::invokeMethod(
            this,
            [this, generation, complete, tracks = std::move(page.tracks)]() mutable {
                // A newer load was asked for meanwhile: its result wins.
                if (generation != loadGeneration_ || !mlView_)
                    return;
                songsView_->setItems(MLTrackList(std::move(tracks)));
                // tracksShown is emitted once for a load that isn't overtaken: here when the first
                // read was already complete, otherwise after the full list is in.
                if (complete)
                    emit tracksShown();
            },
            Qt::QueuedConnection);
        // Skips the long second read when there is nothing more to fetch or a newer load has made
        // this one useless.
        if (complete || generation != loadGeneration_)
            return;
        // The whole list is its order alone: the rows' records are read
        // when they are drawn or used.
        auto tracks = database->tracks().fetchTrackList(query, {}, sortType, ascending, fields);
        QMetaObject::invokeMethod(
            this,
            [this, generation, tracks = std::move(tracks)]() mutable {
                // Checked again, since a newer load or the loss of the view may have come between
                // the two deliveries.
                if (generation != loadGeneration_ || !mlView_)
                    return;
                // Extends the rows set above: events posted to one object from one thread arrive
                // in order, so setItems() has had its turn.
                songsView_->extendItems(std::move(tracks));
                emit tracksShown();
            },
            Qt::QueuedConnection);
    });
}

void MLController::scheduleSearch(const QString& query)
{
    pendingSearch_ = query;
    // Starting a running timer begins its wait anew, so a burst of keystrokes leads to one load,
    // searchDelayMs after the last of them.
    searchTimer_.start();
}

void MLController::importFiles(const QStringList& paths)
{
    // An empty import must not create the library file.
    if (!paths.isEmpty())
        makeDatabaseIfWaiting();
    // openDatabase() gives the manager its database, so one made just above is found here. It is
    // null when there is no library or it couldn't be made.
    const auto database = songsManager_->database();
    if (!database)
        return;
    // The host is asked here, on the caller's thread, and the worker gets the finished list.
    const QStringList extensions = supportedExtensions();
    background_.async([this, paths, extensions, database, processor = filesProcessor_, ui = uiCommon_] {
        // The progress panel appears only above progressThreshold items; its callback cancels the
        // same processor that runs the import.
        if (FilesUtil::countItems(paths) > progressThreshold)
            ui->showProgress([processor] { processor->cancel(); });
        // Each batch is stored while the next ones are read; the list is
        // told once, at the end.
        bool stored = false;
        processor->processPaths(FilesUtil::expandPaths(paths, extensions), importBatchSize,
                                [&](std::vector<MLTrackItem> batch) {
                                    database->tracks().saveTracks(batch, false);
                                    stored = true;
                                });
        // An import that stored no batch leaves the shown list alone.
        if (stored)
            QMetaObject::invokeMethod(
                this, [this] { reloadTracks(); }, Qt::QueuedConnection);
        // Queued behind a show that may not have taken effect yet: the panel
        // is closed either way.
        ui->hideProgress();
        // Posted after the reload, so whoever hears importFinished knows the reload has been asked
        // for, though its rows may still be loading.
        QMetaObject::invokeMethod(
            this, [this] { emit importFinished(); }, Qt::QueuedConnection);
    });
}

MLAddToLibraryDialog* MLController::addToLibraryDialog() const { return addToLibraryDialog_.data(); }

void MLController::showAddToLibraryDialog()
{
    // One dialog at a time: a second request brings the open one to the front.
    if (addToLibraryDialog_) {
        addToLibraryDialog_->raise();
        addToLibraryDialog_->activateWindow();
        return;
    }
    auto* dialog = new MLAddToLibraryDialog(mlView_ ? mlView_->window() : nullptr);
    // deleteLater() waits for the event loop, so the accepted handler below can still read the
    // chosen paths.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    addToLibraryDialog_ = dialog;
    QPointer<MLController> self(this);
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        if (self)
            self->importFiles(dialog->chosenPaths());
    });
    // open() returns at once, so the choice arrives through the signal and not as a result here.
    dialog->open();
}

// ----------------------------------------------------------------- playing

void MLController::playPaths(const QStringList& paths, std::optional<int> index)
{
    // Never replaces the play queue with nothing.
    if (paths.isEmpty())
        return;
    // `index` is a position in `paths`, so the queue has to hold them before play() gets it.
    coreApi_.playlistServices().replace(paths);
    coreApi_.play(index);
}

void MLController::enqueuePaths(const QStringList& paths)
{
    if (!paths.isEmpty())
        coreApi_.playlistServices().add(paths);
}

QStringList MLController::playlistLocations(std::int64_t playlistId) const
{
    QStringList locations;
    if (!database_)
        return locations;
    // Each entry's path, else its stored text (bare paths, stream URLs).
    for (const auto& item : database_->playlists().playlistItems(playlistId)) {
        // An empty path counts as none. An entry with neither path nor text is left out, so the
        // list can be shorter than the playlist.
        if (item.path && !item.path->isEmpty())
            locations << *item.path;
        else if (item.item && !item.item->isEmpty())
            locations << *item.item;
    }
    return locations;
}

QStringList MLController::allTrackPaths() const
{
    if (!database_)
        return {};
    // No query is passed: this is the whole library in the current order, even while a search
    // narrows the shown list.
    return filePaths(database_->tracks().fetchTracks(std::nullopt, {}, sortType_, sortDirectionAscending_));
}

// ----------------------------------------------------------------- removing tracks

void MLController::removeTracks(const std::vector<std::int64_t>& trackIds)
{
    // deleteTrackFiles() and removeDeadTracks() end here too. An empty list skips the delete but
    // still refreshes the tracks.
    if (const auto database = songsManager_->database(); database && !trackIds.empty())
        database->tracks().deleteTracks(trackIds);
    reloadTracks();
}

void MLController::deleteTrackFiles(const std::vector<MLTrackItem>& tracks)
{
    // The host's keys are ints: positions in `tracks`, not track ids (which
    // may not fit).
    std::map<int, QString> files;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        files.emplace(static_cast<int>(i), tracks[i].filePath);
    // Only tracks whose keys the host returns leave the library. With three files under keys 0, 1
    // and 2 and an answer of 0 and 2, the first and third rows go and the second stays. Keys
    // outside `tracks` are ignored.
    std::vector<std::int64_t> deleted;
    if (!files.empty())
        for (int key : coreApi_.fileServices().deleteFiles(files))
            if (key >= 0 && static_cast<std::size_t>(key) < tracks.size())
                deleted.push_back(tracks[static_cast<std::size_t>(key)].trackId);
    removeTracks(deleted);
}

void MLController::removeDeadTracks()
{
    const auto database = songsManager_->database();
    if (!database)
        return;
    std::vector<std::int64_t> dead;
    // Dead means that no file exists at the path now, which includes files on a drive that isn't
    // mounted. Remote URLs have no file to look for and are kept.
    for (const auto& track : database->tracks().fetchTracks(std::nullopt, {}, sortType_, sortDirectionAscending_))
        if (!isRemoteURL(track.filePath) && !QFileInfo::exists(track.filePath))
            dead.push_back(track.trackId);
    removeTracks(dead);
}

// ----------------------------------------------------------------- tag editing

void MLController::editTracks(const std::vector<MLTrackItem>& tracks, bool reloadPlaylist)
{
    const QStringList paths = filePaths(tracks);
    if (paths.isEmpty())
        return;
    QPointer<MLController> self(this);
    // The callback may run after the controller is gone, so it holds it weakly and looks the
    // database up anew.
    coreApi_.hostCommands().editMetadata(paths, [self, tracks, reloadPlaylist] {
        if (!self)
            return;
        const auto database = self->songsManager_->database();
        if (!database)
            return;
        // `tracks` still holds the values from before the edit, so the items go through the files
        // processor again before they are saved.
        database->tracks().saveTracks(self->filesProcessor_->processItems(tracks), true);
        // The reload follows the pane the edit came from: editPlaylistItems() passes true, the
        // songs pane false.
        if (reloadPlaylist)
            self->playlistManager_->reloadPlaylistItems(self->playlistManager_->playlistIdCache());
        else
            self->reloadTracks();
    });
}

void MLController::editPlaylistItems(const std::vector<MLPlaylistItem>& items)
{
    std::vector<std::int64_t> trackIds;
    // Entries without a track id, such as plain stored texts, have no library row to edit and are
    // passed over.
    for (const auto& item : items)
        if (item.trackId)
            trackIds.push_back(*item.trackId);
    // An empty id list must not reach fetchTracks(): allTrackPaths() passes one to get the whole
    // library, so the editor would open on every track.
    if (trackIds.empty() || !database_)
        return;
    editTracks(database_->tracks().fetchTracks(std::nullopt, trackIds, MLSortType::title, true), true);
}

// ----------------------------------------------------------------- playlists

void MLController::createPlaylist(const std::vector<std::int64_t>& trackIds, const QStringList& itemTexts)
{
    const auto name = uiCommon_->askName(ml("ML.Dialog.NewPlaylist"), QString());
    // The order of the tests matters: a waiting library is made only after a name was given, so a
    // cancelled dialog creates no file.
    if (!name || name->isEmpty() || !makeDatabaseIfWaiting())
        return;
    database_->playlists().createPlaylist(*name, trackIds, std::vector<QString>(itemTexts.begin(), itemTexts.end()));
    playlistManager_->reloadPlaylists();
}

void MLController::renamePlaylist(std::int64_t playlistId, const QString& currentName)
{
    const auto name = uiCommon_->askName(ml("ML.Dialog.RenamePlaylist"), currentName);
    if (!name || name->isEmpty() || !database_)
        return;
    database_->playlists().renamePlaylist(playlistId, *name);
    playlistManager_->reloadPlaylists();
}

void MLController::deletePlaylist(std::int64_t playlistId)
{
    if (!database_)
        return;
    database_->playlists().deletePlaylist(playlistId);
    playlistManager_->reloadPlaylists();
}

void MLController::removePlaylistItems(const std::vector<std::int64_t>& itemIds)
{
    if (database_ && mlView_ && !itemIds.empty())
        database_->playlists().deleteItems(itemIds);
    // The rest keep their order (the deleted rows are gone from the store).
    storePlaylistOrder();
}

void MLController::storePlaylistOrder()
{
    // Tests the member instead of calling playlistView(), since storing an order must not make a
    // pane.
    if (!database_ || !mlView_ || !playlistView_)
        return;
    // The pane's rows, as they now stand, are the order to keep. They are written before the
    // reload, which would otherwise bring the old order back.
    database_->playlists().updatePositions(playlistView_->items());
    playlistManager_->reloadPlaylistItems(playlistManager_->playlistIdCache());
}

void MLController::addFilesToPlaylist(const QStringList& paths)
{
    const QStringList files = FilesUtil::expandPaths(paths, supportedExtensions());
    // The files go in as texts, with no track ids. The pane isn't changed directly; the reload
    // below brings in the rows as stored.
    playlistManager_->addItems({}, files);
    playlistManager_->reloadPlaylistItems(playlistManager_->playlistIdCache());
}

} // namespace kavio
