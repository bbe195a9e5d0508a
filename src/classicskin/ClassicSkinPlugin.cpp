// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ClassicSkinPlugin.h"

#include "platform/log/Logger.h"
#include "hostapi/CoreApiService.h"
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/ClassicSkinCheck.h"
#include "classicskin/ClassicSkinPreferences.h"
#include "classicskin/EqualizerBaseView.h"
#include "classicskin/EqualizerController.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/FeedbackTexts.h"
#include "classicskin/FramedWindowsController.h"
#include "classicskin/MLWindow.h"
#include "classicskin/PlayerBaseView.h"
#include "classicskin/PlayerController.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistController.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/PlaylistWindow.h"
#include "classicskin/ResizableWindow.h"
#include "classicskin/WindowRecords.h"
#include "classicskin/WindowSystem.h"
#include "foundation/Bundle.h"
#include "foundation/DirectoryWalk.h"
#include "foundation/FileManager.h"
#include "platform/NotificationHub.h"
#include "platform/StringTable.h"
#include "playback/Playlist.h"
#include "skin/ConfigMapper.h"
#include "skin/SkinLoader.h"
#include "skin/SkinnedWindowRegistry.h"
#include "skin/TimerModeHost.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace kavio {

// Builds the five skinned windows and their controllers, then drives them from host notifications,
// Qt events and one shared timer. start() loads the settings, places the windows, refreshes them
// and only then begins observing them, so placement doesn't set off the visibility handlers. The
// window records in ClassicSkinConfig::shared() link the steps: placeWindow reads them,
// captureWindowConfigs rewrites them when a window hides or the settings are saved, and
// restoreVisibleWindows applies them when the main window returns. Refreshes read the current
// state back from the host or the queue and pass it to the controllers. Work that must wait for an
// event to finish is queued to the event loop.
const Logger ClassicSkinPlugin::log_{"ClassicSkinPlugin"};

namespace {

// The time digits read and write the time-left mode through the host.
class HostTimerMode : public TimerModeHost {
public:
    explicit HostTimerMode(CoreApiService& host)
        : host_(host)
    {
    }
    bool timeLeftMode() const override { return host_.timeLeftMode(); }
    void setTimeLeftMode(bool on) override { host_.setTimeLeftMode(on); }

private:
    // No copy of the mode is kept here, so a change made elsewhere in the host is seen at the next
    // read.
    CoreApiService& host_;
};

// Runs `done` (from the event loop, once) after the first paint of a widget
// of `window`.
class FirstPaintWatch : public QObject {
public:
    // `window` is only compared with, never dereferenced.
    FirstPaintWatch(const QWidget* window, std::function<void()> done)
        : window_(window)
        , done_(std::move(done))
    {
        // The filter sits on the application because paint events go to the widget being painted,
        // often a child, and a filter on the window would miss those. Qt drops the filter by
        // itself if the watch is destroyed first.
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // window() gives the top-level widget, so a paint of any child counts for the watched
        // window. An empty `done_` means the callback has already been handed on.
        if (done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            QCoreApplication::instance()->removeEventFilter(this);
            // A filter sees the event before the widget does, so nothing is painted yet at this
            // point. The zero timer lets the paint finish first, and with `this` as its context
            // the call is dropped if the watch is gone by then. The exchange empties `done_`,
            // which keeps it to one run.
            QTimer::singleShot(0, this, std::exchange(done_, {}));
        }
        // The paint itself must go on, so the event is never swallowed.
        return false;
    }

private:
    const QWidget* window_;
    std::function<void()> done_;
};

template <typename T>
T* viewOf(const Window* window)
{
    return WindowController::viewOf<T>(window);
}

} // namespace

// Static, because the host needs the name, the skin extension and the skin check before any
// plug-in object exists.
SkinPluginDescriptor ClassicSkinPlugin::descriptor()
{
    SkinPluginDescriptor d;
    d.uuid = kUuid;
    d.name = kName;
    d.skinExtension = kSkinExtension;
    d.create = [](CoreApiService& host, Playlist& playlist, MediaLibraryView* library) -> std::unique_ptr<SkinPlugin> {
        // showOthersAfterFirstFrame is off in a plug-in built directly, so there every open window
        // shows at once; only those made through the descriptor defer.
        auto plugin = std::make_unique<ClassicSkinPlugin>(host, playlist, library);
        // The main window's first frame doesn't wait for the others.
        plugin->showOthersAfterFirstFrame = true;
        return plugin;
    };
    d.preferencesView = [](QWidget* parent) -> QWidget* { return new ClassicSkinPreferences(parent); };
    d.unusableSkinReason = &ClassicSkinCheck::unusableReason;
    return d;
}

// The windows come first because each controller takes a reference to its own. The controllers
// also receive `*this` while the later ones are still null, so their constructors can't reach for
// one another through the plug-in.
ClassicSkinPlugin::ClassicSkinPlugin(CoreApiService& coreApi, Playlist& playlist, MediaLibraryView* mediaLibrary,
                                     WindowSystem* system)
    : coreApi_(coreApi)
    , queue_(playlist)
    , timerMode_(std::make_shared<HostTimerMode>(coreApi))
    , defaultTitle_(FeedbackTexts::defaultTitle(Bundle::shortVersion(), Bundle::buildVersion()))
{
    mainWindow_ = std::make_unique<PlayerWindow>(system);
    playlistWindow_ = std::make_unique<PlaylistWindow>(system);
    equalizerWindow_ = std::make_unique<EqualizerWindow>(system);
    albumArtWindow_ = std::make_unique<AlbumArtWindow>(system);
    mediaLibraryWindow_ = std::make_unique<MLWindow>(system);
    playerController_ = std::make_unique<PlayerController>(*this, coreApi, playlist, *mainWindow_);
    playlistController_ = std::make_unique<PlaylistController>(*this, coreApi, playlist, *playlistWindow_,
                                                               mediaLibrary);
    equalizerController_ = std::make_unique<EqualizerController>(*this, coreApi, playlist, *equalizerWindow_);
    framedController_ = std::make_unique<FramedWindowsController>(*this, coreApi, playlist, *albumArtWindow_,
                                                                  *mediaLibraryWindow_, mediaLibrary);
    // Queued, so the button press that asked for the quit finishes before the event loop ends.
    terminateHandler = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    skinFolder = [] { return DirectoryWalk::toPath(FileManager::temporaryFolder()); };
}

ClassicSkinPlugin::~ClassicSkinPlugin()
{
    // Teardown runs from the outside in: no more ticks, then no more events or handlers, then the
    // windows hide. The members are still alive throughout this body.
    display_.stop();
    for (Window* window : appWindows()) {
        window->removeEventFilter(this);
        // Cleared before the hiding below. The QPointer in the handler is still valid here, so a
        // call would run captureWindowConfigs and record the windows as closed.
        window->hiddenHandler = nullptr;
        window->shadeHandler = nullptr;
        window->setIsVisibleSilently(false);
    }
    // Has to happen before the members, and the windows with them, are destroyed: the library view
    // was passed in from outside and outlives the plug-in.
    framedController_->releaseLibraryView();
    log_.debug("Deinit classic skin plugin");
}

std::vector<Window*> ClassicSkinPlugin::appWindows() const
{
    std::vector<Window*> windows;
    // The main window leads the list, and null entries are left out, so callers can use each
    // pointer without a check.
    for (Window* w : std::initializer_list<Window*>{mainWindow_.get(), playlistWindow_.get(), equalizerWindow_.get(),
                                                    albumArtWindow_.get(), mediaLibraryWindow_.get()})
        if (w)
            windows.push_back(w);
    return windows;
}

AlbumArtView* ClassicSkinPlugin::albumArtView() const { return framedController_->albumArtView(); }

// ---------------------------------------------------------------- host operations

bool ClassicSkinPlugin::isPlaylistWindowKey() const
{
    // The main menu opened from any of the windows acts on the playlist as
    // when it is opened from the playlist window itself.
    return mainMenuOpenFromWindows_ || (playlistWindow_ && playlistWindow_->isKeyWindow());
}

// Sets the flag that isPlaylistWindowKey reads and leaves it to mainMenuHidden to clear, since
// popup() returns while the menu is still open.
bool ClassicSkinPlugin::popUpMainMenu(const QPoint& globalPosition)
{
    QMenu* mainMenu = coreApi_.mainMenu();
    if (!mainMenu)
        return false;
    mainMenuOpenFromWindows_ = true;
    // The host's menu is the same object at each pop-up, so without the unique connection every
    // opening would add one more call of mainMenuHidden.
    connect(mainMenu, &QMenu::aboutToHide, this, &ClassicSkinPlugin::mainMenuHidden, Qt::UniqueConnection);
    mainMenu->popup(globalPosition);
    return true;
}

void ClassicSkinPlugin::mainMenuHidden()
{
    // A menu hides before the item chosen in it runs, and the item asks
    // again: the commands stay available until the events of the choice
    // are done, unless the menu came back meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The menu is fetched again because this runs later. With no menu left the flag is
            // cleared too, otherwise the playlist commands would stay available for good.
            const QMenu* mainMenu = coreApi_.mainMenu();
            if (!mainMenu || !mainMenu->isVisible())
                mainMenuOpenFromWindows_ = false;
        },
        Qt::QueuedConnection);
}

void ClassicSkinPlugin::reloadSkin()
{
    // The one read of the skin's files: the windows draw from the value.
    skin_ = SkinLoader::load(skinFolder ? skinFolder() : std::filesystem::path());
    // The windows share one read-only skin. Replacing `skin_` doesn't free the previous one while
    // anything still holds it.
    for (Window* window : appWindows())
        window->setSkin(skin_);
    framedController_->reloadStyle(*skin_);
}

void ClassicSkinPlugin::start()
{
    // Must come before setupWindows, which places the windows from this config. Without a stored
    // record the shared config stays as it is.
    if (const auto record = coreApi_.pluginConfig(kUuid))
        ClassicSkinConfig::shared() = ConfigMapper::classicSkinConfig(record->entities, record->values);

    setupWindows();
    playerController_->setUpView();
    playlistController_->setUpView();
    equalizerController_->setUpView();
    playerController_->installShadeHandler();
    equalizerController_->installShadeHandler();
    playlistController_->installShadeHandler();
    updateAll();
    // Installed after placement and the first refresh, so the show events of setupWindows don't
    // reach eventFilter.
    addObservers();
    addWindowShortcuts();

    // The menu switches windows the way their records follow.
    menu_.setVisibilitySetter([](QWidget* widget, bool visible) {
        // A plain setVisible on one of the skinned windows would bypass the path that keeps the
        // records.
        if (auto* window = qobject_cast<Window*>(widget))
            window->setIsVisible(visible);
        else
            widget->setVisible(visible);
    });
    for (Window* window : appWindows())
        menu_.addWindowItem(window);
    // Covers saved records that have every window closed: start() still ends with the main window
    // open.
    ensureMainWindowShown();

    // setupWindows set the flag on the chance that other windows would wait. It is narrowed here
    // to whether one really does: with only the main window open nothing waits, and no watch is
    // made.
    const std::vector<Window*> windows = appWindows();
    awaitingFirstFrame_ = std::any_of(windows.begin(), windows.end(),
                                      [](const Window* w) { return w->isWaitingToShow(); });
    if (awaitingFirstFrame_) {
        firstFrameWatch_ = std::make_unique<FirstPaintWatch>(mainWindow_.get(), [this] { showWaitingWindows(); });
        // The fallback when no paint arrives, for instance with the main window covered. It fires
        // even if the paint came first; showWaitingWindows then only shows windows that are still
        // waiting. With the watch as its context, the timer ends with the plug-in.
        QTimer::singleShot(kFirstFrameTimeoutMs, firstFrameWatch_.get(), [this] { showWaitingWindows(); });
    }
}

void ClassicSkinPlugin::showWaitingWindows()
{
    // Cleared even when the minimised case returns below: restoreVisibleWindows skips waiting
    // windows while this is set, so they would not come back with the main window.
    awaitingFirstFrame_ = false;
    if (SkinnedWindowRegistry::isMinimized(mainWindow_.get()))
        return;
    int shown = 0;
    for (Window* window : appWindows())
        shown += window->showIfWaiting() ? 1 : 0;
    if (shown)
        log_.debug("%@ windows shown after the main window's first frame", {shown});
}

void ClassicSkinPlugin::saveConfig()
{
    // The records are otherwise rewritten only at certain events, so moves and resizes since the
    // last one are picked up here.
    captureWindowConfigs();
    coreApi_.setPluginConfig(ConfigMapper::pluginConfig(ClassicSkinConfig::shared(), kUuid));
}

// Runs at start() and again after each change of preferences, so every step has to bear repeating.
void ClassicSkinPlugin::updateAll()
{
    playerController_->applyVisualizerSettings();
    updateVolumeAndBalance();
    playerController_->updateToggleButtons();
    playerController_->updateClutterBar();
    applyWindowOptions();
    equalizerController_->updateEqualizerWindow();
    playlistController_->updatePlaylistSettings();
    playerController_->updateTitleDisplaySettings();
    // A new template shows in the title displays at once.
    if (titleFormat_ && titleFormat_->format() != coreApi_.playlistRowOptions().titleFormat)
        updateTitleText();
}

bool ClassicSkinPlugin::handleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        restoreVisibleWindows();
    // Applies in both cases: the records just restored may all say closed, and then the main
    // window alone comes up.
    ensureMainWindowShown();
    return true;
}

void ClassicSkinPlugin::ensureMainWindowShown()
{
    // Without a dock or a global menu a user who closed every window would
    // have no way back: the main window comes back instead.
    for (Window* window : appWindows())
        if (window->isShownOnScreen())
            return;
    // Only the main window's record changes: the others keep what a later
    // reopen restores.
    mainWindow_->setIsVisibleSilently(true);
    mainWindow_->windowSystem().makeKeyAndOrderFront(mainWindow_.get());
    std::vector<ClassicSkinWindowConfig>& records = ClassicSkinConfig::shared().windows;
    const auto own = std::find_if(records.begin(), records.end(), [this](const ClassicSkinWindowConfig& r) {
        return r.uuid == mainWindow_->windowIdentifier();
    });
    // Changed in place rather than by captureWindowConfigs, which would mark all the other windows
    // as closed.
    if (own != records.end())
        own->isVisible = true;
    else
        records.push_back(windowConfig(*mainWindow_));
}

void ClassicSkinPlugin::updateTitle()
{
    // May come from the queue's thread: the work runs on the main thread,
    // and not at all once the plug-in is gone.
    QMetaObject::invokeMethod(this, &ClassicSkinPlugin::updateTitleText, Qt::QueuedConnection);
}

void ClassicSkinPlugin::scrollToActiveItem(std::optional<int>) { playlistController_->scrollToActiveItem(); }

void ClassicSkinPlugin::playbackStateChanged()
{
    updatePlaybackState();
    updateMainWindowTitle();
    playerController_->updateStreamInfo();
    setupTimers();
    framedController_->updateAlbumArt();
}

void ClassicSkinPlugin::keepWindowsOnScreen()
{
    // The registry holds plain widgets, so those that aren't skinned windows are passed over.
    for (QWidget* widget : SkinnedWindowRegistry::instance().windows()) {
        if (auto* window = qobject_cast<Window*>(widget))
            window->keepOnScreen();
    }
}

// ---------------------------------------------------------------- window records

void ClassicSkinPlugin::placeWindow(Window& window, const QString& titleKey, const QString& table,
                                    const QSizeF& minimum, bool savedSize)
{
    const QString id = window.windowIdentifier();
    const std::vector<ScreenInfo> screens = window.windowSystem().screens();
    // The default place is worked out on the first screen listed; with no screen at all an empty
    // rectangle stands in.
    const ScreenRect visible = screens.empty() ? ScreenRect() : screens.front().visibleFrame;
    // Made even when a saved record exists, because clamping needs its origin. A window placed
    // here must have an identifier that WindowRecords has a default for.
    const ClassicSkinWindowConfig fallback = *WindowRecords::defaultRecord(id, visible,
                                                                           mainWindow_->defaultContentSize());
    const auto saved = WindowRecords::find(ClassicSkinConfig::shared().windows, id);
    const ClassicSkinWindowConfig record = saved ? WindowRecords::clamped(*saved, minimum, fallback.origin) : fallback;

    window.setWindowTitle(StringTable::text(table, titleKey));
    if (const std::optional<QString> desktopTitle = FeedbackTexts::windowTitle(id))
        window.setDesktopTitle(*desktopTitle);
    // A saved size counts only for windows that ask for it: the main window and the equalizer pass
    // false and take their default size whatever the record holds.
    window.setContentSize(savedSize && record.size ? *record.size : window.defaultContentSize());
    window.setFrameTopLeftPoint(record.origin);
    window.setShaded(record.shaded);
    // Only a window recorded as open waits; a closed one takes the other branch and is hidden. The
    // main window is excluded, since the others wait for its frame.
    if (record.isVisible && awaitingFirstFrame_ && &window != mainWindow_.get())
        window.showLater();
    else
        window.setIsVisible(record.isVisible);
}

void ClassicSkinPlugin::setupWindows()
{
    const QSizeF fixed(275, 116);
    const QSizeF resizable(ResizableWindow::kMinWidth, ResizableWindow::kMinHeight);
    // The main window goes first: the default places of the others build on its size, and whether
    // it is visible decides if they wait.
    placeWindow(*mainWindow_, QStringLiteral("MainWindowTitleKey"), StringTable::classicSkin, fixed, false);
    mainWindow_->setDoubleSized(coreApi_.doubleSized());
    // Only a main window that will really draw a frame is waited for.
    awaitingFirstFrame_ = showOthersAfterFirstFrame && mainWindow_->isVisible();
    if (playlistWindow_)
        placeWindow(*playlistWindow_, QStringLiteral("PlaylistWindowTitleKey"), StringTable::classicSkin, resizable,
                    true);
    placeWindow(*equalizerWindow_, QStringLiteral("EqualizerWindowTitleKey"), StringTable::classicSkin, fixed, false);
    equalizerWindow_->setDoubleSized(coreApi_.doubleSized());
    framedController_->setUpWindows();

    for (Window* window : appWindows()) {
        // Set after all windows are placed, so that a half-finished layout isn't captured over the
        // saved records still being read. One capture at the end then stores the clamped and
        // default values.
        window->hiddenHandler = [self = QPointer<ClassicSkinPlugin>(this)](bool) {
            if (self)
                self->captureWindowConfigs();
        };
    }
    captureWindowConfigs();
}

ClassicSkinWindowConfig ClassicSkinPlugin::windowConfig(const Window& window) const
{
    // Tells a window hidden by minimising from one the user closed. Without it, saving while
    // minimised would record the other windows as closed and they would not reopen.
    const bool mainMinimized = SkinnedWindowRegistry::isMinimized(mainWindow_.get());
    const auto saved = WindowRecords::find(ClassicSkinConfig::shared().windows, window.windowIdentifier());
    ClassicSkinWindowConfig record;
    record.uuid = window.windowIdentifier();
    // Minimising hides the other windows without telling anyone: their
    // saved visibility stands until the main window comes back.
    record.isVisible = saved && mainMinimized ? saved->isVisible : window.isShownOnScreen();
    const auto* framed = dynamic_cast<const EmbedWindow*>(&window);
    // Windows of fixed size, and framed ones that can't be resized, leave the size empty;
    // placeWindow then uses the default size.
    if (dynamic_cast<const ResizableWindow*>(&window) && (!framed || framed->canResize))
        record.size = window.nonScaledFrameSize;
    record.shaded = framed ? false : window.isShaded();
    const ScreenRect frame = window.frame();
    // The y axis points up, so the top edge is maxY. A frame from (100, 500) to (375, 616) is
    // recorded as (100, 616), the point placeWindow hands to setFrameTopLeftPoint.
    record.origin = QPointF(frame.minX(), frame.maxY());
    return record;
}

void ClassicSkinPlugin::captureWindowConfigs()
{
    // Collected in a separate list because windowConfig still looks up the old records for the
    // visibility to keep while minimised. Clearing the shared list first would lose it.
    std::vector<ClassicSkinWindowConfig> records;
    for (Window* window : appWindows())
        records.push_back(windowConfig(*window));
    ClassicSkinConfig::shared().windows = std::move(records);
}

void ClassicSkinPlugin::applyWindowOptions()
{
    // All windows switch double size together, so the docking is that of
    // the layout before the switch.
    Window::setDoubleSized(appWindows(), coreApi_.doubleSized());
    for (Window* window : appWindows())
        applyWindowOptions(*window);
}

void ClassicSkinPlugin::applyWindowOptions(Window& window)
{
    const ClassicSkinCommonConfig& common = ClassicSkinConfig::shared().common;
    if (window.alwaysOnTop() != coreApi_.alwaysOnTop())
        window.setAlwaysOnTop(coreApi_.alwaysOnTop());
    if (auto* resizable = dynamic_cast<ResizableWindow*>(&window))
        resizable->smoothResizeMode = common.enableSmoothWindowResizing;
    // Null when the window's content isn't a BaseView; the title bar and cursor settings are then
    // skipped.
    if (auto* view = viewOf<BaseView>(&window)) {
        view->dimTitleBarWhenInactive = common.dimWindowTitleBars;
        if (auto* player = qobject_cast<PlayerBaseView*>(view))
            player->updateTitleBarButtons();
        if (auto* eq = qobject_cast<EqualizerBaseView*>(view))
            eq->updateTitleBarButtons();
        view->update();
        if (view->skinCursorEnabled() != common.useSkinnedMouseCursors)
            view->setSkinCursorEnabled(common.useSkinnedMouseCursors);
        // The cursor setting is kept per widget, so it is passed on to the view's direct children
        // too. Deeper descendants are not visited.
        for (QObject* child : view->children()) {
            auto* cursor = dynamic_cast<SkinCursor*>(child);
            if (cursor && cursor->skinCursorEnabled() != common.useSkinnedMouseCursors)
                cursor->setSkinCursorEnabled(common.useSkinnedMouseCursors);
        }
    }
}

void ClassicSkinPlugin::restoreVisibleWindows()
{
    // Showing a window rewrites the records: copy what to restore first.
    std::vector<std::pair<QString, bool>> saved;
    for (const ClassicSkinWindowConfig& record : ClassicSkinConfig::shared().windows)
        saved.emplace_back(record.uuid, record.isVisible);
    for (const auto& [id, visible] : saved) {
        for (Window* window : appWindows()) {
            // Records and windows are matched by identifier, not by position in the list. A record
            // without a matching window has no effect.
            if (window->windowIdentifier() != id)
                continue;
            // A window waiting for the main window's first frame shows then.
            if (visible && awaitingFirstFrame_ && window->isWaitingToShow())
                break;
            // Works both ways: a window that is open but recorded as closed is hidden.
            window->setIsVisible(visible);
            if (visible)
                window->windowSystem().orderFront(window);
            break;
        }
    }
}

// ---------------------------------------------------------------- refreshes of several windows

void ClassicSkinPlugin::updatePlaybackState()
{
    // Mapped once, so the main window and the playlist window can't show different states.
    const PlayState state = WindowController::playState(coreApi_.playbackState());
    playerController_->showPlayState(state);
    playlistController_->setState(state);
}

void ClassicSkinPlugin::updateVolumeAndBalance()
{
    playerController_->updateVolumeAndBalance();
    equalizerController_->updateVolumeAndBalance();
}

void ClassicSkinPlugin::updateTitleText()
{
    // One read that doesn't wait for a fill under way, whatever the size.
    const PlaylistSummary summary = queue_.summary();
    const std::optional<int>& active = summary.activeIndex;
    const std::optional<PlaylistItem>& item = summary.activeItem;
    std::optional<QString> text;
    std::optional<QString> length;
    if (item) {
        const bool position = ClassicSkinConfig::shared().common.displayPlaylistPosition;
        // The index counts from 0 and the display from 1, so the entry at index 4 is shown as 5.
        // An active item is taken to come with an active index.
        text = FeedbackTexts::itemTitle(position ? std::optional<int>(*active + 1) : std::nullopt,
                                        titleFormat().text(*item), item->path);
        // With no known duration the length stays empty, and the title is shown below without the
        // parentheses.
        if (item->duration)
            length = FeedbackTexts::minutesSeconds(*item->duration);
    }
    // Called with nothing active as well, with both values empty, so the previous entry doesn't
    // stay on display.
    playlistController_->showActiveEntry(text, length);
    updateMainWindowTitle();
    if (!text)
        playerController_->showTitle(defaultTitle_);
    else if (length)
        playerController_->showTitle(*text + QStringLiteral(" (") + *length + QLatin1Char(')'));
    else
        playerController_->showTitle(*text);
}

void ClassicSkinPlugin::updateMainWindowTitle()
{
    // Named after the entry while one plays or is paused; the plain
    // program name while stopped.
    std::optional<QString> playing;
    // Any state but stopped counts here, whereas updateTitleText shows the active entry even while
    // stopped.
    if (coreApi_.playbackState().kind != State::Kind::stopped) {
        const std::optional<int> active = queue_.activeIndex();
        // Index and item are two separate reads of the queue. If the entry is gone by the second,
        // the result is empty and the plain program name is used.
        if (const std::optional<PlaylistItem> item = active ? queue_.item(*active) : std::nullopt)
            playing = FeedbackTexts::itemTitle(std::nullopt, titleFormat().text(*item), item->path);
    }
    mainWindow_->setDesktopTitle(FeedbackTexts::mainWindowTitle(playing));
}

const PlaylistTitleFormat& ClassicSkinPlugin::titleFormat()
{
    const QString format = coreApi_.playlistRowOptions().titleFormat;
    // Rebuilt only when the template text differs, as this is called for each title. The reference
    // returned is good until a call after the next change of template, so it shouldn't be stored.
    if (!titleFormat_ || titleFormat_->format() != format)
        titleFormat_.emplace(format);
    return *titleFormat_;
}

void ClassicSkinPlugin::applyPreferences() { updateAll(); }

// ---------------------------------------------------------------- the display tick and the pause blink

bool ClassicSkinPlugin::timeIsOnScreen() const
{
    // The main window (normal or shaded) and the playlist window show the
    // time; with neither on screen nothing the tick draws can be seen.
    return (mainWindow_ && mainWindow_->isShownOnScreen()) || (playlistWindow_ && playlistWindow_->isShownOnScreen());
}

// Safe to call at any time: it compares what the host's state calls for with what is running and
// changes only what differs.
void ClassicSkinPlugin::setupTimers()
{
    const State::Kind state = coreApi_.playbackState().kind;
    const bool seen = timeIsOnScreen();
    if (state == State::Kind::playing) {
        // Passed on even with no window on screen, so the length is right when one reappears.
        const std::optional<double> duration = coreApi_.duration();
        playerController_->setDuration(duration);
        playlistController_->setDuration(duration);
        if (!seen)
            stopDisplay();
        else if (!isTickRunning())
            runDisplay(DisplayMode::tick);
    } else if (state == State::Kind::paused) {
        if (!seen)
            stopDisplay();
        else if (!isFlashRunning())
            runDisplay(DisplayMode::blink);
    } else {
        stopDisplay();
    }
    // Leaving the pause resets the blink, so the next pause starts with the digits visible and
    // hides them at its first blink.
    if (state != State::Kind::paused) {
        playerController_->updateToggleButtons();
        playlistController_->updatePlaylistTimer();
        displayFlashIsHidden_ = false;
    }
}

void ClassicSkinPlugin::runDisplay(DisplayMode mode)
{
    // start() on a running timer replaces it, so going from blink to tick needs no stop in
    // between.
    displayMode_ = mode;
    // The tick drives time digits and the visualizer: it must not drift.
    display_.start(mode == DisplayMode::tick ? kTickIntervalMs : kBlinkIntervalMs, Qt::PreciseTimer, this);
    // Restarted with the timer, otherwise the first marquee step would include all the time the
    // tick was off.
    sinceTick_.start();
    // During the blink the timer fires only every 1300 ms, far too slowly to move the title, so
    // the title follows it in tick mode alone.
    playerController_->setTitleFollowsTick(mode == DisplayMode::tick);
}

void ClassicSkinPlugin::stopDisplay()
{
    // `displayMode_` keeps its last value. That is why isTickRunning and isFlashRunning also check
    // that the timer is active.
    display_.stop();
    playerController_->setTitleFollowsTick(false);
}

void ClassicSkinPlugin::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == display_.timerId())
        displayTimeout();
    else
        QObject::timerEvent(event);
}

void ClassicSkinPlugin::displayTimeout()
{
    if (displayMode_ == DisplayMode::tick)
        timerTick();
    else
        displayFlashTick();
}

void ClassicSkinPlugin::timerTick()
{
    // The marquee moves with the tick, by the time that really passed.
    const qint64 elapsed = sinceTick_.isValid() ? sinceTick_.restart() : kTickIntervalMs;
    // After a stall the title moves on by one second at most: a gap of 5000 ms counts as 1000,
    // while a usual one of 33 ms passes unchanged.
    playerController_->advanceTitle(static_cast<int>(std::min<qint64>(elapsed, 1000)));
    // Without a position the digits and the visualizer keep what they show; the title has already
    // moved.
    const std::optional<long long> position = WindowController::wholeSeconds(coreApi_.position());
    if (!position)
        return;
    playerController_->showPosition(*position);
    playlistController_->showPosition(*position);
    playerController_->updateVisualizer();
}

void ClassicSkinPlugin::displayFlashTick()
{
    // One flip per blink: the digits go at 1300 ms, return at 2600 ms, and so on. Both windows get
    // the same value and stay in step.
    displayFlashIsHidden_ = !displayFlashIsHidden_;
    playerController_->setTimeShown(!displayFlashIsHidden_);
    playlistController_->setTimeShown(!displayFlashIsHidden_);
}

void ClassicSkinPlugin::mainWindowVisibilityChanged()
{
    if (mainWindow_->isShownOnScreen()) {
        // Brings back the windows that minimising hid, from the visibility windowConfig preserved
        // for them.
        restoreVisibleWindows();
        // Comes after the restore, which raises each window in turn, so that the main window ends
        // up in front with the focus.
        mainWindow_->windowSystem().makeKeyAndOrderFront(mainWindow_.get());
    }
    setupTimers();
}

// ---------------------------------------------------------------- observers

void ClassicSkinPlugin::addObservers()
{
    // applyPreferences redraws the title only when the template changed. The extra updateTitle
    // covers other settings that alter it, such as the playlist position.
    connect(&NotificationHub::instance(), &NotificationHub::pluginPreferencesUpdated, this, [this] {
        applyPreferences();
        updateTitle();
    });
    for (Window* window : appWindows())
        window->installEventFilter(this);
}

void ClassicSkinPlugin::addWindowShortcuts()
{
    // Qt fires a window shortcut only in a window that carries the action, so each one gets the
    // list. Adding actions doesn't transfer their ownership.
    const QList<QAction*> actions = coreApi_.shortcutActions();
    for (Window* window : appWindows())
        window->addActions(actions);
}

bool ClassicSkinPlugin::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<Window*>(watched);
    if (!window)
        return false;
    const QEvent::Type type = event->type();
    // Qt offers a context menu event to the parent when a child ignores it, so a click on any part
    // of the body can arrive here at the window.
    if (type == QEvent::ContextMenu) {
        // A right click on the body opens the main menu; the playlist's rows
        // have a menu of their own.
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // childAt gives the innermost widget, so the parents are climbed to find a playlist view
        // around it. Outside any child it is null and the main menu opens directly.
        for (QWidget* hit = window->childAt(menuEvent->pos()); hit; hit = hit->parentWidget())
            if (qobject_cast<PlaylistView*>(hit))
                return false;
        // True stops the event here once the menu is up. Without a host menu it travels on as
        // usual.
        return popUpMainMenu(menuEvent->globalPos());
    }
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowStateChange)
        return false;
    if (window == mainWindow_.get()) {
        // Run once the change is complete: showing a window tells the
        // window records only after Qt's show event, and the handler reads
        // them. Several events in a row make one run.
        if (!visibilityChangePending_) {
            visibilityChangePending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the handler runs, so that a change the handler itself causes
                    // can schedule another run.
                    visibilityChangePending_ = false;
                    mainWindowVisibilityChanged();
                },
                Qt::QueuedConnection);
        }
    } else if (window == playlistWindow_.get() || window == equalizerWindow_.get()) {
        playerController_->updateToggleButtons();
        // The playlist shows the time too: hiding it after the main window
        // (the tray hides them in turn) stops the tick, showing it alone
        // starts it.
        if (window == playlistWindow_.get() && !timersChangePending_) {
            // Queued and merged as above, so setupTimers sees the visibility after the change and
            // not during it.
            timersChangePending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    timersChangePending_ = false;
                    setupTimers();
                },
                Qt::QueuedConnection);
        }
    }
    // Show, hide and state events are only observed; the window still has to handle them.
    return false;
}

} // namespace kavio
