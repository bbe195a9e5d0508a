// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainApp.h"

#include "platform/log/Logger.h"
#include "app/CoreApi.h"
#include "app/KavioController.h"
#include "app/SessionState.h"
#include "app/TrayIcon.h"
#include "dialogs/OpenPanel.h"
#include "dialogs/SavePanel.h"
#include "dialogs/TextFieldEditKeys.h"
#include "foundation/DemoTrack.h"
#include "foundation/FileManager.h"
#include "medialibrary/MLSelector.h"
#include "playback/PlaylistManager.h"
#include "platform/MprisService.h"
#include "platform/CrashReporter.h"
#include "platform/InstallLocation.h"
#include "platform/QtLogText.h"
#include "skin/SkinnedWindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

#include <malloc.h>

namespace kavio {

const Logger MainApp::log_{"KavioMain"};

namespace {
std::unique_ptr<KavioController> controllerWith(Plugins plugins)
{
    KavioController::Parts parts;
    parts.plugins = std::move(plugins);
    return std::make_unique<KavioController>(std::move(parts));
}
} // namespace

MainApp::MainApp(Plugins plugins)
    : MainApp(controllerWith(std::move(plugins)))
{
}

MainApp::MainApp(std::unique_ptr<KavioController> controller)
    : controller_(std::move(controller))
{
    // A text field with the focus keeps its edit keys (Ctrl+A, Ctrl+C...)
    // where a menu command has the same shortcut.
    TextFieldEditKeys::install();
    watchScreens();
}

MainApp::~MainApp()
{
    // The members go below, and the windows they close send events on the
    // way (a menu tells its actions it's gone): none may reach this filter
    // once its state is half destroyed.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

TrayIcon& MainApp::trayIcon()
{
    if (!tray_) {
        TrayIcon::Handlers tray;
        tray.reopen = [this] { controller_->handleReopen(false); };
        tray.quit = [] { QCoreApplication::quit(); };
        tray_ = std::make_unique<TrayIcon>(controller_->coreApi(), std::move(tray));
        // Without a tray a player with hidden windows couldn't be found
        // again: its close button quits.
        controller_->coreApi().setTrayAvailable(tray_->available());
        tray_->refresh();
    }
    return *tray_;
}

void MainApp::watchScreens()
{
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &MainApp::screenParametersChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &MainApp::screenParametersChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        screenParametersChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &MainApp::screenParametersChanged);
}

void MainApp::willFinishLaunching(const LaunchKeys& keys)
{
    // Nothing is ever moved on Linux: where the program runs from is only
    // logged, so a report from a build tree is told apart from an install.
    if (InstallLocation::isInstalled())
        log_.debug("Running from the installed program folder");
    else
        log_.debug("Running from %@, not from the installed program folder", {InstallLocation::executablePath()});
    if (keys.shiftAlone && !keys.option)
        controller_->coreApi().setEggMode(true);
    // Alt held: the user picks the library file (or names a new one); the
    // default file counts as no choice.
    std::optional<QString> library;
    if (keys.option) {
        log_.debug("Asking which media library to open");
        MLSelector selector(QStringLiteral("kmldb"), std::make_unique<OpenPanel>(), std::make_unique<SavePanel>());
        const auto chosen = selector.selectLibrary();
        if (chosen && QFileInfo(*chosen).absoluteFilePath() !=
                          QFileInfo(KavioController::defaultMediaLibraryPath()).absoluteFilePath())
            library = chosen;
    }
    // A library the user just picked opens now; otherwise the file is opened
    // when first needed: as the library's window first draws, or for Add to
    // Library.
    if (keys.option)
        controller_->openMediaLibrary(library);
    else
        controller_->openMediaLibraryLater(library);
    controller_->startSkinPlugin();
}

void MainApp::openFiles(const QStringList& paths)
{
    playlistLoadedOnAppStart_ = true;
    controller_->openFiles(paths);
}

CommandLine::Checked MainApp::checkFiles(const QStringList& paths) { return controller_->checkFiles(paths); }

void MainApp::perform(CommandLine::Command command)
{
    if (command == CommandLine::Command::show) {
        const auto windows = SkinnedWindowRegistry::instance().windows();
        handleReopen(std::any_of(windows.begin(), windows.end(), &SkinnedWindowRegistry::isShown));
        return;
    }
    // The rest as the desktop's media controls run them.
    using Transport = std::function<void()> MprisCommands::*;
    static const std::pair<CommandLine::Command, Transport> transport[] = {
        {CommandLine::Command::play, &MprisCommands::play},
        {CommandLine::Command::pause, &MprisCommands::pause},
        {CommandLine::Command::playPause, &MprisCommands::playPause},
        {CommandLine::Command::stop, &MprisCommands::stop},
        {CommandLine::Command::next, &MprisCommands::next},
        {CommandLine::Command::previous, &MprisCommands::previous},
    };
    const MprisCommands& commands = controller_->mpris().commands();
    for (const auto& [which, member] : transport)
        if (which == command && commands.*member)
            (commands.*member)();
}

void MainApp::didFinishLaunching()
{
    // Crash reports are written (and sent, when this build names an
    // endpoint) only when the user allows anonymous statistics.
    if (controller_->config().common.sendAnonymousStatistics && !crashReporter_) {
        crashReporter_ = std::make_unique<CrashReporter>(
            CrashReporter::buildSettings(FileManager::applicationFolder()));
        if (crashReporter_->start())
            crashReporter_->sendPendingReports();
        else
            crashReporter_.reset();
    }

    if (QWidget* main = SkinnedWindowRegistry::instance().mainWindow()) {
        main->raise();
        main->activateWindow();
    }

    controller_->checkForUpdatesIfAutomatic();
    awaitFirstFrame();

    QSettings defaults(QStringLiteral("Kavio"), QStringLiteral("Kavio"));
    // The demo track comes with the first plain launch. A first launch that
    // opened files leaves it for later, but the queue that run saved is the
    // user's: it comes back instead.
    if (!defaults.value(appRunnedEarlyKey, false).toBool() && !playlistLoadedOnAppStart_ &&
        !QFileInfo::exists(SessionState::playlistFilePath())) {
        const QString demo = DemoTrack::path();
        if (!demo.isEmpty()) {
            if (controller_->config().common.enqueueFilesOnDoubleClick) {
                controller_->playlist().add({demo});
            } else {
                controller_->coreApi().loadItems({demo}, true);
                controller_->coreApi().play();
            }
            defaults.setValue(appRunnedEarlyKey, true);
            defaults.sync();
            log_.debug("Launch finished");
            return;
        }
        log_.error("Can't find the demo track");
    }
    controller_->session().restorePlaylist(playlistLoadedOnAppStart_);
    log_.debug("Launch finished");
}

void MainApp::awaitFirstFrame()
{
    QWidget* main = SkinnedWindowRegistry::instance().mainWindow();
    if (!main || !main->isVisible()) {
        QTimer::singleShot(0, this, &MainApp::afterFirstFrame);
        return;
    }
    firstFrameWindow_ = main;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    QTimer::singleShot(firstFrameTimeoutMs, this, &MainApp::afterFirstFrame);
}

void MainApp::afterFirstFrame()
{
    firstFrameWindow_.clear();
    trayIcon();
    // Start-up frees much of what it took (the skin's files as read, the
    // settings as parsed, the first tags, the font set-up on its thread),
    // and malloc keeps those pages: once it is over they go back to the
    // system. Once only (the first frame and its time-out both end here):
    // later frees are few and small.
    if (std::exchange(trimScheduled_, true))
        return;
    QTimer::singleShot(startupSettledMs, this, [] { malloc_trim(0); });
}

bool MainApp::handleReopen(bool hasVisibleWindows) { return controller_->handleReopen(hasVisibleWindows); }

void MainApp::screenParametersChanged() { controller_->keepWindowsOnScreen(); }

void MainApp::willTerminate() { controller_->session().saveState(); }

bool MainApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        willTerminate();
    // The main window's first paint: what the first frame doesn't need
    // follows once it is on screen.
    if (firstFrameWindow_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == firstFrameWindow_) {
        firstFrameWindow_.clear();
        QTimer::singleShot(0, this, &MainApp::afterFirstFrame);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kavio
