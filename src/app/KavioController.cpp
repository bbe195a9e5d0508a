// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KavioController.h"

#include "platform/log/Logger.h"
#include "app/CoreApi.h"
#include "app/CoreEqualizerControl.h"
#include "app/CoreHostCommands.h"
#include "app/CoreFileApi.h"
#include "app/CorePlaylistApi.h"
#include "app/DeferredLibraryView.h"
#include "app/MainMenu.h"
#include "app/NowPlaying.h"
#include "app/OpenableFiles.h"
#include "app/SkinManager.h"
#include "app/api/SkinPlugin.h"
#include "classicskin/Window.h"
#include "dialogs/HtmlExportAlert.h"
#include "playback/HtmlPlaylist.h"
#include "dialogs/PreferencesPanel.h"
#include "foundation/FileError.h"
#include "foundation/FileManager.h"
#include "medialibrary/MLController.h"
#include "playback/Equalizer.h"
#include "settings/SettingsLocation.h"
#include "playback/PlaylistManager.h"
#include "playback/PlaylistMigration.h"
#include "playback/SavedQueueFile.h"
#include "platform/DispatchQueue.h"
#include "platform/MprisService.h"
#include "playback/OpenableTypes.h"
#include "playback/PlaylistFormats.h"
#include "platform/UpdateChecker.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "skin/SkinnedWindowRegistry.h"
#include "foundation/Bundle.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QDir>
#include <QEvent>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace kavio {

const Logger KavioController::log_{"KavioController"};

namespace {

// How long a quit waits, after saving, for an open of the play worker.
constexpr std::chrono::milliseconds kOpenPatienceAtQuit{800};

std::optional<int> savedIndex(const std::optional<int64_t>& saved)
{
    if (!saved)
        return std::nullopt;
    // The file may hold any integer; one beyond the list makes entry 0 active.
    if (*saved < INT_MIN || *saved > INT_MAX)
        return INT_MAX;
    return static_cast<int>(*saved);
}

} // namespace

KavioController::KavioController()
    : KavioController(Parts{})
{
}

KavioController::KavioController(Parts parts)
{
    // The folders come first: the configured skin is extracted below and the
    // settings and the library live in them.
    try {
        FileManager::createAppFolders();
    } catch (const FileError& e) {
        log_.error("Can't create dir structure: %@", {e.message()});
    }
    plugins_ = parts.plugins ? std::move(*parts.plugins) : Plugins(Plugins::builtInTypes());
    playlist_ = std::make_unique<PlaylistManager>();
    playlist_->setHtmlExportFailedCallback([] { HtmlExportAlert::show(); });
    HtmlPlaylist::setUnopenedHandler([](const QString& page) { HtmlExportAlert::showUnopened(page); });
    // Settings an earlier version kept in the data folder move to the
    // settings folder before they are read; the folder exists for the saves.
    // What couldn't be moved is read and saved where it is for this run.
    const QString dataFolder = FileManager::applicationFolder();
    const QString settingsFolder = SettingsLocation::folder();
    SettingsLocation::ensureFolder(settingsFolder);
    const QList<SettingsLocation::Move> moves = SettingsLocation::adopt(dataFolder, settingsFolder);
    configManager_ = ConfigManager(SettingsLocation::configFolder(moves, dataFolder, settingsFolder));
    const QString presetFolder = SettingsLocation::presetFolder(moves, dataFolder, settingsFolder);
    QStringList keptFolders{configManager_.applicationFolder(), presetFolder};
    keptFolders.removeDuplicates();
    keptFolders.removeAll(settingsFolder);
    for (const QString& folder : std::as_const(keptFolders))
        log_.info("Settings are read from and saved to %@ this run", {folder});
    config_ = configManager_.load();
    // The engine opens the output the settings chose (the environment's
    // KAVIO_AUDIO_DEVICE wins over it).
    if (parts.engine.outputDevice.isEmpty())
        parts.engine.outputDevice = config_.sound.outputDevice;
    audioEngine_ = std::make_unique<AudioEngine>(std::move(parts.engine));
    equalizer_ = std::make_unique<Equalizer>(config_, playlist_.get(), *audioEngine_, presetFolder);
    playlistApi_ = std::make_unique<CorePlaylistApi>(*playlist_, *audioEngine_);
    fileApi_ = std::make_unique<CoreFileApi>(config_);
    equalizerControl_ = std::make_unique<CoreEqualizerControl>(*equalizer_);
    coreApi_ = std::make_unique<CoreApi>(*audioEngine_, config_, *playlist_, equalizerControl_.get(), plugins_,
                                         plugins_.skinExtensions(), *playlistApi_, *fileApi_);
    hostCommands_ = std::make_unique<CoreHostCommands>(*coreApi_);
    coreApi_->setHostCommands(hostCommands_.get());
    // The library's widgets are built when its window first draws, after
    // the main window is on screen.
    mediaLibrary_ = std::make_unique<DeferredLibraryView>(
        [this] { return std::make_unique<MLController>(*coreApi_, config_); });
    mainMenu_ = std::make_unique<MainMenu>(*coreApi_, *playlist_);
    mpris_ = std::make_unique<MprisService>();
    // What the engine plays and every playlist format, as the desktop entry
    // names them.
    mpris_->setSupportedMimeTypes(OpenableTypes::mimeTypes(audioEngine_->supportedExtensions()));
    if (parts.publishNowPlaying)
        mpris_->start();
    NowPlaying::Handlers remote;
    remote.open = [this](const QStringList& paths) { openFiles(paths); };
    remote.raise = [this] { handleReopen(false); };
    remote.quit = [] { QCoreApplication::quit(); };
    nowPlaying_ = std::make_unique<NowPlaying>(*coreApi_, *playlist_, *mpris_, std::move(remote));
    coreApi_->setVolumeObserver([this] { nowPlaying_->volumeChanged(); });
    skins_ = std::make_unique<SkinManager>(*coreApi_, *playlist_, mediaLibrary_.get(), config_, plugins_);
    skins_->setRefusedHandler(&KavioController::showSkinRefused);
    skins_->setReplaceQuestion(&KavioController::askToReplaceSkin);
    wire();
}

KavioController::~KavioController()
{
    *alive_ = false;
    // Let the queue's pending edits run while everything they tell exists,
    // and end the play work before the plug-in and the services go.
    coreApi_->stop();
    coreApi_->waitForPlayWorker();
    playlist_->queue().syncBarrier([] {});
    coreApi_->setDelegate(nullptr);
    playlist_->setPlayModeChangedCallback({});
    audioEngine_->setMetadataUpdatedHandler({});
    skins_.reset();
    coreApi_->setVolumeObserver({});
    nowPlaying_.reset();
    coreApi_->setHostCommands(nullptr);
}

void KavioController::onMain(std::function<void()> block)
{
    DispatchQueue::main().async([alive = alive_, block = std::move(block)] {
        if (*alive)
            block();
    });
}

void KavioController::wire()
{
    const std::shared_ptr<std::atomic<bool>> alive = alive_;

    // The engine reports to the controller; the host is told the same
    // delegate so its own stops reach it too.
    coreApi_->setDelegate(this);
    audioEngine_->setMetadataUpdatedHandler([this, alive] {
        if (*alive)
            metadataUpdated();
    });
    playlist_->setSupportedExtensions(audioEngine_->supportedExtensions());

    // Shuffle and repeat come back as they were; whoever switches them
    // later (the windows, the menu, the media controls), the others follow
    // and the settings keep them.
    playlist_->setShuffle(config_.common.shuffleEnabled);
    playlist_->setRepeating(config_.common.repeatingEnabled);
    playlist_->setPlayModeChangedCallback([this] { onMain([this] { playModeChanged(); }); });

    // The live plug-in's menu hangs under the menu's plug-in item, and its
    // windows are brought back on screen once it has shown them.
    skins_->setPluginReplacedHandler([this](SkinPlugin* plugin) {
        mainMenu_->setPluginMenu(plugin ? plugin->menu() : nullptr);
        keepWindowsOnScreen();
    });
    loadSkin(config_.common.skin);

    audioEngine_->setVolume(static_cast<int>(config_.sound.volume));
    audioEngine_->setBalance(static_cast<int>(config_.sound.balance));
    audioEngine_->setDsdPlayType(config_.sound.dsdPlayMode.load());

    coreApi_->setMainMenu(mainMenu_.get(), mainMenu_->shortcutActions());
    // Every menu command refreshes the plug-in's windows (toggled settings
    // reach them this way).
    mainMenu_->setActionSentHandler([this] {
        if (skinPlugin())
            skinPlugin()->updateAll();
    });
    mainMenu_->setHideHandler([this] { hideWindows(); });
    mainMenu_->setCheckForUpdatesHandler([this] { checkForUpdates(); });
    mainMenu_->setAddToLibraryHandler([this] {
        openPendingMediaLibrary();
        mediaLibrary().showAddToLibraryDialog();
    });
    updateChecker_ = std::make_unique<UpdateChecker>(UpdateChecker::configuredFeedUrl(), Bundle::shortVersion());
    connect(updateChecker_.get(), &UpdateChecker::finished, this, [this](const UpdateChecker::Result& result) {
        const bool asked = std::exchange(updateCheckAsked_, false);
        using Status = UpdateChecker::Result::Status;
        // A check of its own shows only what the user would want to know.
        if (!asked && result.status != Status::UpdateAvailable)
            return;
        QString version, page;
        if (result.release) {
            version = result.release->version;
            page = result.release->page ? result.release->page->toString() : QString();
        }
        showUpdateResult(static_cast<int>(result.status), version, page, result.error);
    });

    // The queue tells its changes from its own threads; the plug-in's part
    // runs on the main thread, where the plug-in can be replaced.
    // A fill or a batch of tags tells many changes a second: the windows
    // hear of them at most once a frame.
    playlist_->setPlaylistChangedCallback([this] {
        if (!queueChangePending_.exchange(true))
            onMain([this] { scheduleQueueChange(); });
    });
    playlist_->setActiveItemChangedCallback([this](std::optional<int> index) {
        onMain([this, index] {
            if (!index)
                coreApi_->stop();
            if (skinPlugin())
                skinPlugin()->scrollToActiveItem(index);
            queueChanged();
        });
    });
    playlist_->setPhysicallyRemovedItemCallback([this, alive](const std::map<int, QString>& files) {
        if (!*alive)
            return std::vector<int>{};
        return fileApi_->deleteFiles(files);
    });

    equalizer_->setEqualizerUpdated([this](const std::vector<int>& values) {
        // Called on the main thread; queued all the same so a handler run
        // from inside a menu never re-enters it.
        onMain([this, values] {
            equalizer_->setCurrent(values);
            equalizer_->applyCurrent();
            if (skinPlugin())
                skinPlugin()->updateAll();
        });
    });

    coreApi_->setNeedUpdateUiHandler([this] {
        if (skinPlugin())
            skinPlugin()->updateAll();
    });
    coreApi_->setLoadSkinHandler([this](std::optional<QString> name) {
        config_.common.skin = name;
        loadSkin(name);
    });
    coreApi_->setProcessDraggedFiles([this](const QStringList& paths) { openFiles(paths); });
    hostCommands_->setPreferencesHandler([this] { showPreferences(); });

    mainMenu_->setIsPlaylistWindowAvailable([this] { return skinPlugin() && skinPlugin()->isPlaylistWindowKey(); });

    audioEngine_->setEqualizerEnabled(config_.sound.equalizerEnable);
    audioEngine_->applyEqualizer();
}

// ---------------------------------------------------------------- launch and quit

MLController& KavioController::mediaLibrary() { return mediaLibrary_->controller(); }

bool KavioController::mediaLibraryBuilt() const { return mediaLibrary_->built() != nullptr; }

SkinPlugin* KavioController::skinPlugin() const { return skins_ ? skins_->plugin() : nullptr; }

void KavioController::startSkinPlugin() { skins_->start(); }

QString KavioController::playlistFilePath() const
{
    return QDir(FileManager::applicationFolder()).filePath(QStringLiteral("playlist.m3u"));
}

void KavioController::restorePlaylist(bool filesWereOpened)
{
    if (filesWereOpened)
        return;
    // The old autosaved queue, when there is one, takes the place of
    // "playlist.m3u" this once.
    const bool migrated = PlaylistMigration(FileManager::applicationFolder()).migrateInto(*playlist_);
    const QString saved = playlistFilePath();
    if (!migrated && QFileInfo::exists(saved)) {
        // A file the reader can't take whole is kept aside first: the quit
        // rewrites it from the queue.
        SavedQueueFile(saved).check();
        playlist_->addSaved(saved);
    }
    // Queued after the add, so it applies to the restored entries.
    playlist_->setActiveIndex(savedIndex(config_.common.playlistActiveItem));
}

QString KavioController::defaultMediaLibraryPath()
{
    return QDir(FileManager::applicationFolder()).filePath(QStringLiteral("MediaLibrary.kmldb"));
}

QString KavioController::chooseMediaLibraryFile(std::optional<QString> path)
{
    std::optional<QString>& remembered = config_.mediaLibrary.path;
    if (path) {
        // Remembered even when it can't be opened: the user chose it.
        remembered = path;
        return *path;
    }
    if (remembered && QFileInfo::exists(*remembered))
        return *remembered;
    if (remembered)
        log_.info("The media library %@ is gone; the default one is used", {*remembered});
    remembered.reset();
    return defaultMediaLibraryPath();
}

void KavioController::openMediaLibraryFile(const QString& file)
{
    if (!mediaLibrary().openDatabase(file))
        log_.error("Can't open the media library %@", {file});
}

void KavioController::openMediaLibrary(std::optional<QString> path)
{
    openMediaLibraryFile(chooseMediaLibraryFile(std::move(path)));
}

void KavioController::openMediaLibraryLater(std::optional<QString> path)
{
    pendingLibrary_ = chooseMediaLibraryFile(std::move(path));
    watchedLibraryView_ = mediaLibrary_->view();
    // The view's own widgets may cover it whole: the paints of all of them
    // are watched, on the application object, until the file is open.
    if (QCoreApplication* app = QCoreApplication::instance(); app && watchedLibraryView_)
        app->installEventFilter(this);
}

void KavioController::openPendingMediaLibrary()
{
    if (watchedLibraryView_)
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    watchedLibraryView_.clear();
    if (const std::optional<QString> file = std::exchange(pendingLibrary_, std::nullopt))
        openMediaLibraryFile(*file);
}

bool KavioController::eventFilter(QObject* watched, QEvent* event)
{
    // Before the first paint of the view or of any of its widgets goes on:
    // the library window draws with its library.
    if (event->type() == QEvent::Paint && pendingLibrary_ && watchedLibraryView_ && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == watchedLibraryView_ || watchedLibraryView_->isAncestorOf(widget)) {
            openPendingMediaLibrary();
            log_.debug("Media library opened as its window draws");
        }
    }
    return QObject::eventFilter(watched, event);
}

bool KavioController::installIfSkins(const QStringList& paths)
{
    const QStringList skinExtensions = plugins_.skinExtensions();
    if (paths.isEmpty() || !skinExtensions.contains(SkinManager::pathExtension(paths.first())))
        return false;
    installSkins(paths);
    return true;
}

CommandLine::Checked KavioController::checkFiles(const QStringList& paths) const
{
    return OpenableFiles::check(paths, audioEngine_->supportedExtensions(), PlaylistFormats::extensions(),
                                plugins_.skinExtensions());
}

void KavioController::openFiles(const QStringList& paths)
{
    if (installIfSkins(paths))
        return;
    if (config_.common.enqueueFilesOnDoubleClick) {
        playlist_->add(paths);
        return;
    }
    coreApi_->loadItems(paths, true);
    coreApi_->play();
}

void KavioController::enqueueFiles(const QStringList& paths)
{
    if (!installIfSkins(paths))
        playlist_->add(paths);
}

void KavioController::saveState()
{
    if (stateSaved_)
        return;
    stateSaved_ = true;

    // Windows hidden by Hide are the user's windows all the same: the
    // plug-in records them as they were.
    showHiddenWindows();
    if (skinPlugin())
        skinPlugin()->saveConfig();
    // The stop also makes a stream open in progress give up; everything is
    // saved before the play worker is waited for.
    coreApi_->stop();

    // A fill still under way stops here: the entries it has put in are
    // saved, and the quit doesn't wait for the rest.
    playlist_->cancelFills();
    const std::optional<int> active = playlist_->activeIndex();
    config_.common.playlistActiveItem = active ? std::optional<int64_t>(*active) : std::nullopt;
    playlist_->savePlaylist(playlistFilePath(), true);
    // The save is queued like every edit; a read queued after it returns
    // only once the file is written.
    playlist_->queue().sync([] {});

    if (MLController* library = mediaLibrary_->built())
        library->saveConfig();
    config_.sound.equalizerEnable = audioEngine_->equalizerEnabled();
    storePlayMode();
    configManager_.save(config_);
    equalizer_->save();
    // Everything is saved. A stream still being opened gives up at its next
    // read; one whose open reads nothing more (a decoder add-on, a long
    // parse) is not waited for: the player leaves without it.
    coreApi_->stop();
    if (!coreApi_->waitForPlayWorker(kOpenPatienceAtQuit)) {
        log_.info("Quitting without waiting for a stream still being opened");
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

// ---------------------------------------------------------------- skins

void KavioController::loadSkin(const std::optional<QString>& name) { skins_->loadSkin(name); }

void KavioController::installSkins(const QStringList& paths) { skins_->installSkins(paths); }

void KavioController::showSkinRefused(const QString& path, const QString& reason)
{
    // Modal without a nested event loop: the caller (a drop, the command
    // line, the preferences) goes on, and the next refusal gets its own.
    auto* box = new QMessageBox(QMessageBox::Warning,
                                StringTable::text(StringTable::main, QStringLiteral("skin.install.refused.title")),
                                StringTable::format(StringTable::main, QStringLiteral("skin.install.refused.text"),
                                                    QFileInfo(path).fileName(), reason),
                                QMessageBox::Ok);
    box->setObjectName(QStringLiteral("skinRefusedAlert"));
    box->setInformativeText(path);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void KavioController::askToReplaceSkin(const QString& name, const QString& path, std::function<void(bool)> answered)
{
    // Modal without a nested event loop, as the refusal: the drop or the
    // hand-over that brought the archive goes on, and the answer comes
    // when the user gives it.
    const auto text = [](const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); };
    auto* box = new QMessageBox(
        QMessageBox::Question, text("skin.install.replace.title"),
        StringTable::format(StringTable::main, QStringLiteral("skin.install.replace.text"), name));
    box->setObjectName(QStringLiteral("skinReplaceQuestion"));
    box->setInformativeText(path);
    QPushButton* replace = box->addButton(text("skin.install.replace.replace"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(text("skin.install.replace.cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, replace, answered = std::move(answered)] {
        if (answered)
            answered(box->clickedButton() == replace);
    });
    box->show();
}

void KavioController::showPreferences()
{
    PreferencesPanel::Host host;
    host.skinExtensions = plugins_.skinExtensions();
    host.skinsFolder = FileManager::skinsFolder();
    host.extractedSkinFolder = FileManager::temporaryFolder();
    host.pluginTypes = plugins_.skinPlugins();
    host.installSkin = [this](const QString& path) {
        return skins_->copySkin(path, SkinManager::AfterReplace::ReloadIfCurrent);
    };
    host.outputChoices = audioEngine_->outputChoices();
    host.chooseOutput = [this](const QString& id) { return audioEngine_->setOutputDevice(id); };
    host.outputMixes = [this] { return audioEngine_->outputMixes(); };
    host.levelsChanged = [this] { audioEngine_->refreshGain(); };
    PreferencesPanel panel(config_, std::move(host));
    panel.needUpdateUiHandler = coreApi_->needUpdateUiHandler();
    panel.loadSkinHandler = coreApi_->loadSkinHandler();
    panel.runModal();
}

// ---------------------------------------------------------------- updates

void KavioController::checkForUpdates()
{
    updateCheckAsked_ = true;
    updateChecker_->setIncludeBeta(config_.common.updateChannel == UpdateChannelConfig::beta);
    updateChecker_->check();
}

bool KavioController::checkForUpdatesIfAutomatic()
{
    if (UpdateChecker::configuredFeedUrl().isEmpty())
        return false;
    updateChecker_->setIncludeBeta(config_.common.updateChannel == UpdateChannelConfig::beta);
    // The settings file's checkUpdatesAutomatically is only carried along:
    // the switch is the update layer's own key, off while it is missing, as
    // the preferences' check box shows it.
    return updateChecker_->checkIfAutomatic(false);
}

void KavioController::showUpdateResult(int status, const QString& version, const QString& page, const QString& error)
{
    const auto text = [](const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); };
    QMessageBox box;
    box.setWindowTitle(text("update.title"));
    QPushButton* open = nullptr;
    switch (static_cast<UpdateChecker::Result::Status>(status)) {
    case UpdateChecker::Result::Status::UpdateAvailable:
        box.setText(StringTable::format(StringTable::main, QStringLiteral("update.available"), version,
                                        Bundle::shortVersion()));
        if (!page.isEmpty())
            open = box.addButton(text("update.openPage"), QMessageBox::AcceptRole);
        break;
    case UpdateChecker::Result::Status::UpToDate:
        box.setText(StringTable::format(StringTable::main, QStringLiteral("update.upToDate"), Bundle::shortVersion()));
        break;
    case UpdateChecker::Result::Status::Failed:
        box.setText(StringTable::format(StringTable::main, QStringLiteral("update.failed"), error));
        break;
    }
    box.addButton(QMessageBox::Close);
    box.exec();
    // The feed names https pages only.
    if (open && box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl(page));
}

// ---------------------------------------------------------------- windows

void KavioController::keepWindowsOnScreen()
{
    for (QWidget* widget : SkinnedWindowRegistry::instance().windows()) {
        if (auto* window = qobject_cast<Window*>(widget))
            window->keepOnScreen();
    }
}

void KavioController::hideWindows()
{
    for (QWidget* window : SkinnedWindowRegistry::instance().windows()) {
        if (SkinnedWindowRegistry::isShown(window)) {
            hiddenWindows_.append(window);
            window->hide();
        }
    }
}

void KavioController::showHiddenWindows()
{
    const QList<QPointer<QWidget>> windows = std::exchange(hiddenWindows_, {});
    for (const QPointer<QWidget>& window : windows) {
        if (window)
            window->show();
    }
}

bool KavioController::handleReopen(bool hasVisibleWindows)
{
    bool handled = true;
    if (!hiddenWindows_.isEmpty())
        showHiddenWindows();
    else
        handled = skinPlugin() ? skinPlugin()->handleReopen(hasVisibleWindows) : false;
    // A reopen (or Raise from the desktop's media controls) brings the player
    // to the front even when its windows were shown already, only behind
    // others; nothing else of the desktop does that for us.
    for (QWidget* window : SkinnedWindowRegistry::instance().windows()) {
        if (SkinnedWindowRegistry::isShown(window))
            window->raise();
    }
    if (QWidget* main = SkinnedWindowRegistry::instance().mainWindow(); main && SkinnedWindowRegistry::isShown(main))
        main->activateWindow();
    return handled;
}

// ---------------------------------------------------------------- engine events

void KavioController::playbackStateChanged()
{
    onMain([this] { stateUpdate(); });
}

void KavioController::stateUpdate()
{
    const State state = coreApi_->playbackState();
    log_.debug("Playback state: %@", {state.kind == State::Kind::playing   ? "playing"
                                      : state.kind == State::Kind::paused  ? "paused"
                                      : state.kind == State::Kind::stalled ? "stalled"
                                                                           : "stopped"});
    // A stream that failed to open is no longer "connecting": its entry
    // shows its address again.
    if (state.kind == State::Kind::stopped)
        clearConnectingTitle();
    if (state.kind == State::Kind::stalled) {
        // The plug-in follows the title through the queue's change; Now
        // Playing reads it after the write (the queue runs writes first).
        writeActiveTitle(bufferingTitle(state.percent));
    } else if (skinPlugin()) {
        skinPlugin()->playbackStateChanged();
    }
    if (state.kind == State::Kind::playing)
        noSoundNotice_.showIfSilent(audioEngine_->noSoundReason());
    nowPlaying_->playbackStateChanged();
    showWhatPlays();
    // A stream information panel left by its stream empties its fields.
    if (hostCommands_)
        hostCommands_->streamMetadataChanged();
}

void KavioController::outputFailed()
{
    onMain([this] {
        log_.info("Sound output: %@", {audioEngine_->outputFailure().value_or(QString())});
        noSoundNotice_.showIfLost(audioEngine_->outputFailure());
    });
}

void KavioController::showWhatPlays()
{
    const MprisMetadata& shown = mpris_->metadata();
    QString name = shown.title.value_or(QString());
    if (!shown.artists.isEmpty() && !name.isEmpty())
        name = shown.artists.join(QStringLiteral(", ")) + QStringLiteral(" - ") + name;
    audioEngine_->setMediaName(name);
}

void KavioController::trackEnding()
{
    // The last chance to follow a change of the order (shuffle, repeat).
    if (*alive_)
        coreApi_->followingMayHaveChanged();
}

void KavioController::trackEnded()
{
    if (*alive_)
        coreApi_->advanceAfterTrackEnd();
}

void KavioController::showConnecting(const QString& url)
{
    if (!*alive_)
        return;
    writeActiveTitle(connectingTitle(url));
    updateNowPlayingInfo();
}

void KavioController::metadataUpdated()
{
    if (playlist_->activeIndex()) {
        writeActiveTitle(metadataTitle(audioEngine_->streamMeta()));
        updateNowPlayingInfo();
    }
    // A stream information panel now running shows the new values.
    onMain([this] { hostCommands_->streamMetadataChanged(); });
}

bool KavioController::clearConnectingTitle()
{
    const std::optional<int> active = playlist_->activeIndex();
    const std::optional<PlaylistItem> item = active ? playlist_->item(*active) : std::nullopt;
    if (!item || !item->title || *item->title != connectingTitle(item->path))
        return false;
    playlist_->updateItem(*active, item->path, std::nullopt);
    return true;
}

void KavioController::writeActiveTitle(const QString& title)
{
    if (const std::optional<int> active = playlist_->activeIndex())
        playlist_->updateItem(*active, title, std::nullopt);
}

QString KavioController::bufferingTitle(int64_t percent)
{
    return QStringLiteral("Buffering ") + QString::number(percent) + QLatin1Char('%');
}

QString KavioController::connectingTitle(const QString& url)
{
    return QLatin1Char('[') + StringTable::text(StringTable::main, QStringLiteral("connectingToHost")) +
           QStringLiteral("] ") + url;
}

QString KavioController::metadataTitle(const std::optional<AudioEngineMeta>& meta)
{
    if (!meta)
        return QStringLiteral(" - ");
    return meta->title.value_or(QString()) + QStringLiteral(" (") + meta->radioName.value_or(QString()) +
           QLatin1Char(')');
}

void KavioController::storePlayMode()
{
    config_.common.shuffleEnabled = playlist_->shuffle();
    config_.common.repeatingEnabled = playlist_->repeating();
}

void KavioController::playModeChanged()
{
    // Shuffle or repeat switched: another entry may follow the playing one.
    coreApi_->followingMayHaveChanged();
    storePlayMode();
    if (skinPlugin())
        skinPlugin()->updateAll();
    nowPlaying_->update();
}

void KavioController::updateNowPlayingInfo()
{
    onMain([this] {
        nowPlaying_->update();
        showWhatPlays();
    });
}

void KavioController::scheduleQueueChange()
{
    const qint64 sinceLast = lastQueueChange_.isValid() ? lastQueueChange_.elapsed() : queueChangeIntervalMs;
    const int wait = static_cast<int>(std::max<qint64>(0, queueChangeIntervalMs - sinceLast));
    QTimer::singleShot(wait, this, [this] { deliverQueueChange(); });
}

void KavioController::deliverQueueChange()
{
    lastQueueChange_.start();
    // Cleared before the reads: a change told while they run is delivered
    // in the next frame.
    queueChangePending_ = false;
    if (skinPlugin())
        skinPlugin()->updateTitle();
    queueChanged();
}

void KavioController::queueChanged()
{
    // What follows the playing entry may be another entry now.
    coreApi_->followingMayHaveChanged();
    const PlaylistSummary summary = playlist_->summary();
    Shown now;
    now.count = summary.count;
    now.active = summary.activeIndex;
    if (const std::optional<PlaylistItem>& item = summary.activeItem) {
        now.title = item->title;
        now.artist = item->artist;
        now.album = item->album;
        now.trackNumber = item->trackNumber;
        now.duration = item->duration;
    }
    if (now == shown_)
        return;
    shown_ = now;
    nowPlaying_->update();
    showWhatPlays();
}

} // namespace kavio
