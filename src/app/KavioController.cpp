// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KavioController.h"

#include "platform/log/Logger.h"
#include "app/CoreApi.h"
#include "app/CoreEqualizerControl.h"
#include "app/CoreHostCommands.h"
#include "app/CoreFileApi.h"
#include "app/CorePlaylistApi.h"
#include "app/DeferredLibraryView.h"
#include "app/EngineEventRouter.h"
#include "app/MainMenu.h"
#include "app/NowPlaying.h"
#include "app/OpenableFiles.h"
#include "app/SessionState.h"
#include "app/SkinManager.h"
#include "hostapi/SkinPlugin.h"
#include "dialogs/HtmlExportAlert.h"
#include "playback/HtmlPlaylist.h"
#include "dialogs/PreferencesPanel.h"
#include "foundation/FileError.h"
#include "foundation/FileManager.h"
#include "medialibrary/MLController.h"
#include "playback/Equalizer.h"
#include "settings/SettingsLocation.h"
#include "playback/PlaylistManager.h"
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

#include <utility>

namespace kavio {

const Logger KavioController::log_{"KavioController"};

KavioController::KavioController(Parts parts)
{
    // QSettings reads its file as soon as one is made (the engine below
    // makes one): a FIFO or a link to one there must not block the launch.
    SettingsLocation::prepareUserDefaults();
    // The folders come first: the configured skin is extracted below and the
    // settings and the library live in them.
    try {
        FileManager::createAppFolders();
    } catch (const FileError& e) {
        log_.error("Can't create dir structure: %@", {e.message()});
    }
    plugins_ = std::move(parts.plugins);
    playlist_ = std::make_unique<PlaylistManager>();
    playlist_->setHtmlExportFailedCallback([] { HtmlExportAlert::show(); });
    HtmlPlaylist::setOpener(&HtmlExportAlert::openInBrowser);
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
    mpris_->setSupportedMimeTypes(OpenableTypes::mimeTypes(OpenableTypes::playableAudio()));
    if (parts.publishNowPlaying)
        mpris_->start();
    NowPlaying::Handlers remote;
    remote.open = [this](const QStringList& paths) { openFiles(paths); };
    remote.raise = [this] { handleReopen(false); };
    remote.quit = [] { QCoreApplication::quit(); };
    nowPlaying_ = std::make_unique<NowPlaying>(*coreApi_, *playlist_, *mpris_, std::move(remote));
    coreApi_->setVolumeObserver([this] { nowPlaying_->volumeChanged(); });
    SessionState::Hooks quit;
    quit.prepare = [this] {
        // A stream's failure shown in its title is no title to keep.
        engineEvents_->clearFailureTitle();
        // Windows hidden by Hide are the user's windows all the same: the
        // plug-in records them as they were.
        showHiddenWindows();
        if (skinPlugin())
            skinPlugin()->saveConfig();
    };
    quit.leave = [this] { removeRunFolders(); };
    session_ = std::make_unique<SessionState>(
        SessionState::Parts{configManager_, config_, *playlist_, *coreApi_, *audioEngine_, *equalizer_, *mediaLibrary_},
        std::move(quit));
    engineEvents_ = std::make_unique<EngineEventRouter>(
        EngineEventRouter::Parts{*coreApi_, *playlist_, *audioEngine_, *nowPlaying_, *mpris_, hostCommands_.get(),
                                 [this] { return skinPlugin(); }, [this] { session_->storePlayMode(); },
                                 [this] { session_->noteChange(); }, alive_});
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
    engineEvents_->stopFollowing();
    skins_.reset();
    coreApi_->setVolumeObserver({});
    nowPlaying_.reset();
    coreApi_->setHostCommands(nullptr);
    removeRunFolders();
}

void KavioController::removeRunFolders()
{
    if (nowPlaying_)
        nowPlaying_->discardArtwork();
    try {
        FileManager::removeTemporaryFolder();
    } catch (const FileError& e) {
        log_.error("Can't remove the temporary folder: %@", {e.message()});
    }
}

void KavioController::wire()
{
    const std::shared_ptr<std::atomic<bool>> alive = alive_;

    engineEvents_->followEngine();
    playlist_->setSupportedExtensions(audioEngine_->supportedExtensions());

    // Shuffle and repeat come back as they were; whoever switches them
    // later (the windows, the menu, the media controls), the others follow
    // and the settings keep them.
    playlist_->setShuffle(config_.common.shuffleEnabled);
    playlist_->setRepeating(config_.common.repeatingEnabled);
    engineEvents_->followPlayMode();

    // The live plug-in's menu hangs under the menu's plug-in item, and its
    // windows are brought back on screen once it has shown them.
    skins_->setPluginReplacedHandler([this](SkinPlugin* plugin) {
        mainMenu_->setPluginMenu(plugin ? plugin->menu() : nullptr);
        if (plugin)
            plugin->keepWindowsOnScreen();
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

    engineEvents_->followQueue();
    playlist_->setPhysicallyRemovedItemCallback([this, alive](const std::map<int, QString>& files) {
        if (!*alive)
            return std::vector<int>{};
        return fileApi_->deleteFiles(files);
    });

    equalizer_->setEqualizerUpdated([this](const std::vector<int>& values) {
        // Called on the main thread; queued all the same so a handler run
        // from inside a menu never re-enters it.
        engineEvents_->onMain([this, values] {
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

SkinPlugin* KavioController::skinPlugin() const { return skins_ ? skins_->plugin() : nullptr; }

void KavioController::startSkinPlugin() { skins_->start(); }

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

void KavioController::openMediaLibraryFile(const QString& file, bool makeNow)
{
    using Creation = MLController::Creation;
    if (!mediaLibrary().openDatabase(file, makeNow ? Creation::now : Creation::onFirstStore))
        log_.error("Can't open the media library %@", {file});
    else if (!mediaLibrary().hasDatabase())
        log_.debug("No media library at %@ yet: the first import or new playlist makes it", {file});
}

void KavioController::openMediaLibrary(std::optional<QString> path)
{
    openMediaLibraryFile(chooseMediaLibraryFile(std::move(path)), true);
}

void KavioController::openMediaLibraryLater(std::optional<QString> path)
{
    pendingLibrary_ = chooseMediaLibraryFile(std::move(path));
    watchedLibraryView_ = mediaLibrary_->view();
    // Only the view is watched, not every event of the program: a session
    // that keeps the library hidden watches it all along.
    if (!watchedLibraryView_)
        return;
    if (watchedLibraryView_->isVisible()) {
        openPendingMediaLibrary(); // on screen already: it draws next
        return;
    }
    watchedLibraryView_->installEventFilter(this);
}

void KavioController::openPendingMediaLibrary()
{
    if (watchedLibraryView_)
        watchedLibraryView_->removeEventFilter(this);
    watchedLibraryView_.clear();
    if (const std::optional<QString> file = std::exchange(pendingLibrary_, std::nullopt))
        openMediaLibraryFile(*file, false);
}

bool KavioController::eventFilter(QObject* watched, QEvent* event)
{
    // The view is shown before it or any of its widgets paints (they may
    // cover it whole, so it may never paint itself): the library window
    // draws with its library.
    const bool shown = event->type() == QEvent::Show || event->type() == QEvent::Paint;
    if (shown && pendingLibrary_ && watchedLibraryView_ && watched == watchedLibraryView_) {
        openPendingMediaLibrary();
        if (mediaLibrary().hasDatabase())
            log_.debug("Media library opened as its window draws");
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
    const AudioEngine* engine = audioEngine_.get();
    return OpenableFiles::check(paths, engine->supportedExtensions(), PlaylistFormats::extensions(),
                                plugins_.skinExtensions(),
                                [engine](const QString& path) { return engine->whyUnplayable(path); });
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
    // the switch is AutomaticUpdateChecks, as the preferences show it.
    return updateChecker_->checkIfAutomatic();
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
    if (SkinPlugin* plugin = skinPlugin())
        plugin->keepWindowsOnScreen();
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

} // namespace kavio
