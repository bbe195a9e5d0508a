#include "classicskin/ClassicSkinPlugin.h"

#include "app/api/CoreApiService.h"
#include "app/api/MediaLibraryView.h"
#include "classicskin/ClassicSkinCheck.h"
#include "classicskin/AlbumArtView.h"
#include "classicskin/ClassicSkinPreferences.h"
#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerShadeView.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/FeedbackTexts.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistNormalView.h"
#include "classicskin/PlaylistShadeView.h"
#include "classicskin/PlaylistWindow.h"
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/EmbedWindowView.h"
#include "classicskin/MLWindow.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/ResizableWindow.h"
#include "classicskin/WindowRecords.h"
#include "classicskin/WindowSystem.h"
#include "foundation/Bundle.h"
#include "platform/NotificationHub.h"
#include "platform/StringTable.h"
#include "playback/Playlist.h"
#include "skin/ConfigMapper.h"
#include "skin/CurrentEvent.h"
#include "skin/PlSongDisplay.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/SmallTimerDisplay.h"
#include "skin/SkinImages.h"
#include "skin/SkinnedWindowRegistry.h"
#include "skin/TimerModeHost.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace kavio {

namespace {

// The time digits read and write the time-left mode through the host.
class HostTimerMode : public TimerModeHost {
public:
    explicit HostTimerMode(CoreApiService& host) : host_(host) {}
    bool timeLeftMode() const override { return host_.timeLeftMode(); }
    void setTimeLeftMode(bool on) override { host_.setTimeLeftMode(on); }

private:
    CoreApiService& host_;
};

PlayState playState(const State& state)
{
    switch (state.kind) {
    case State::Kind::stalled:
        return PlayState::stalled(static_cast<int>(state.percent));
    case State::Kind::playing:
        return PlayState::playing();
    case State::Kind::paused:
        return PlayState::paused();
    case State::Kind::stopped:
        break;
    }
    return PlayState::stopped();
}

// The window's content view when it is of the form T.
template <typename T>
T* viewOf(const Window* window)
{
    return window ? qobject_cast<T*>(window->contentView()) : nullptr;
}

QString classicText(const QString& key) { return StringTable::text(StringTable::classicSkin, key); }

std::optional<long long> wholeSeconds(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return static_cast<long long>(std::trunc(*seconds));
}

} // namespace

SkinPluginDescriptor ClassicSkinPlugin::descriptor()
{
    SkinPluginDescriptor d;
    d.uuid = kUuid;
    d.name = kName;
    d.skinExtension = kSkinExtension;
    d.create = [](CoreApiService& host, Playlist& playlist, MediaLibraryView* library) -> std::unique_ptr<SkinPlugin> {
        return std::make_unique<ClassicSkinPlugin>(host, playlist, library);
    };
    d.preferencesView = [](QWidget* parent) -> QWidget* { return new ClassicSkinPreferences(parent); };
    d.unusableSkinReason = &ClassicSkinCheck::unusableReason;
    return d;
}

ClassicSkinPlugin::ClassicSkinPlugin(CoreApiService& coreApi, Playlist& playlist, MediaLibraryView* mediaLibrary,
                                     WindowSystem* system)
    : coreApi_(coreApi),
      playlist_(playlist),
      mediaLibrary_(mediaLibrary),
      timerMode_(std::make_shared<HostTimerMode>(coreApi)),
      defaultTitle_(FeedbackTexts::defaultTitle(Bundle::shortVersion(), Bundle::buildVersion()))
{
    // The tick drives time digits and the visualizer: it must not drift.
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(33);
    connect(&tick_, &QTimer::timeout, this, &ClassicSkinPlugin::timerTick);
    flash_.setInterval(1300);
    connect(&flash_, &QTimer::timeout, this, &ClassicSkinPlugin::displayFlashTick);

    mainWindow_ = std::make_unique<PlayerWindow>(system);
    playlistWindow_ = std::make_unique<PlaylistWindow>(system);
    equalizerWindow_ = std::make_unique<EqualizerWindow>(system);
    albumArtWindow_ = std::make_unique<AlbumArtWindow>(system);
    mediaLibraryWindow_ = std::make_unique<MLWindow>(system);
    terminateHandler = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
}

ClassicSkinPlugin::~ClassicSkinPlugin()
{
    tick_.stop();
    flash_.stop();
    for (Window* window : appWindows()) {
        window->removeEventFilter(this);
        window->hiddenHandler = nullptr;
        window->shadeHandler = nullptr;
        window->setIsVisibleSilently(false);
    }
    // The library's view belongs to the library, which outlives the plug-in.
    if (mediaLibrary_ && mediaLibraryWindow_) {
        QWidget* view = mediaLibrary_->view();
        if (view && mediaLibraryWindow_->isAncestorOf(view)) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    log_.debug("Deinit classic skin plugin");
}

std::vector<Window*> ClassicSkinPlugin::appWindows() const
{
    std::vector<Window*> windows;
    for (Window* w : std::initializer_list<Window*>{mainWindow_.get(), playlistWindow_.get(), equalizerWindow_.get(),
                                                    albumArtWindow_.get(), mediaLibraryWindow_.get()})
        if (w)
            windows.push_back(w);
    return windows;
}

template <typename M>
auto ClassicSkinPlugin::bind(M method)
{
    // Controls and closures hold the plug-in weakly: once it is gone they do nothing.
    return [self = QPointer<ClassicSkinPlugin>(this), method](auto&&... args) {
        if (self)
            std::invoke(method, self.data(), std::forward<decltype(args)>(args)...);
    };
}

// ---------------------------------------------------------------- host operations

bool ClassicSkinPlugin::isPlaylistWindowKey() const { return playlistWindow_ && playlistWindow_->isKeyWindow(); }

void ClassicSkinPlugin::reloadSkin()
{
    SkinImages::instance().reload();
    for (Window* window : appWindows()) {
        if (auto* view = viewOf<BaseView>(window))
            view->reloadSkin();
    }
    if (mediaLibrary_)
        mediaLibrary_->reloadStyle();
}

void ClassicSkinPlugin::start()
{
    if (const auto record = coreApi_.pluginConfig(kUuid))
        ClassicSkinConfig::shared() = ConfigMapper::classicSkinConfig(record->entities, record->values);

    setupWindows();
    setUpMainView();
    setUpPlaylistView();
    setUpEqualizerView();
    installShadeHandlers();
    updateAll();
    addObservers();
    addWindowShortcuts();

    // The menu switches windows the way their records follow.
    menu_.setVisibilitySetter([](QWidget* widget, bool visible) {
        if (auto* window = qobject_cast<Window*>(widget))
            window->setIsVisible(visible);
        else
            widget->setVisible(visible);
    });
    for (Window* window : appWindows())
        menu_.addWindowItem(window);
    ensureMainWindowShown();
}

void ClassicSkinPlugin::saveConfig()
{
    captureWindowConfigs();
    coreApi_.setPluginConfig(ConfigMapper::pluginConfig(ClassicSkinConfig::shared(), kUuid));
}

void ClassicSkinPlugin::updateAll()
{
    applyVisualizerSettings();
    updateVolumeAndBalance();
    updateToggleButtons();
    updateClutterBar();
    applyWindowOptions();
    updateEqualizerWindow();
    updatePlaylistSettings();
    updateTitleDisplaySettings();
}

bool ClassicSkinPlugin::handleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        restoreVisibleWindows();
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

void ClassicSkinPlugin::playbackStateChanged()
{
    updatePlaybackState();
    updateStreamInfo();
    setupTimers();
    updateAlbumArt();
}

// ---------------------------------------------------------------- window set

void ClassicSkinPlugin::placeWindow(Window& window, const QString& titleKey, const QString& table,
                                    const QSizeF& minimum, bool savedSize)
{
    const QString id = window.windowIdentifier();
    const std::vector<ScreenInfo> screens = window.windowSystem().screens();
    const ScreenRect visible = screens.empty() ? ScreenRect() : screens.front().visibleFrame;
    const ClassicSkinWindowConfig fallback = *WindowRecords::defaultRecord(id, visible);
    const auto saved = WindowRecords::find(ClassicSkinConfig::shared().windows, id);
    const ClassicSkinWindowConfig record =
        saved ? WindowRecords::clamped(*saved, minimum, fallback.origin) : fallback;

    window.setWindowTitle(StringTable::text(table, titleKey));
    window.setContentSize(savedSize && record.size ? *record.size : WindowRecords::defaultSize(id));
    window.setFrameTopLeftPoint(record.origin);
    window.setShaded(record.shaded);
    window.setIsVisible(record.isVisible);
}

void ClassicSkinPlugin::setupWindows()
{
    const QSizeF fixed(275, 116);
    const QSizeF resizable(ResizableWindow::kMinWidth, ResizableWindow::kMinHeight);
    placeWindow(*mainWindow_, QStringLiteral("MainWindowTitleKey"), StringTable::classicSkin, fixed, false);
    mainWindow_->setDoubleSized(coreApi_.doubleSized());
    if (playlistWindow_)
        placeWindow(*playlistWindow_, QStringLiteral("PlaylistWindowTitleKey"), StringTable::classicSkin, resizable,
                    true);
    placeWindow(*equalizerWindow_, QStringLiteral("EqualizerWindowTitleKey"), StringTable::classicSkin, fixed, false);
    equalizerWindow_->setDoubleSized(coreApi_.doubleSized());

    // The framed windows have no shade mode: placing them ends unshaded
    // with a fresh frame view, into which their content goes.
    albumArtWindow_->canResize = true;
    albumArtWindow_->setFrameTitle(QStringLiteral("Album art"));
    placeWindow(*albumArtWindow_, QStringLiteral("AlbumArtWindowTitleKey"), StringTable::classicSkin, resizable, true);
    if (auto* frame = viewOf<EmbedWindowView>(albumArtWindow_.get())) {
        auto* art = new AlbumArtView;
        frame->setContentView(art);
        albumArtView_ = art;
    }
    mediaLibraryWindow_->canResize = true;
    mediaLibraryWindow_->setFrameTitle(QStringLiteral("KAVIO LIBRARY"));
    placeWindow(*mediaLibraryWindow_, QStringLiteral("ML.Classic.Menu.Title"), StringTable::mediaLibrary, resizable,
                true);
    if (auto* frame = viewOf<EmbedWindowView>(mediaLibraryWindow_.get()); frame && mediaLibrary_)
        frame->setContentView(mediaLibrary_->view());

    for (Window* window : appWindows())
        window->hiddenHandler = bind([](ClassicSkinPlugin* self, bool) { self->captureWindowConfigs(); });
    captureWindowConfigs();
}

ClassicSkinWindowConfig ClassicSkinPlugin::windowConfig(const Window& window) const
{
    const bool mainMinimized = SkinnedWindowRegistry::isMinimized(mainWindow_.get());
    const auto saved = WindowRecords::find(ClassicSkinConfig::shared().windows, window.windowIdentifier());
    ClassicSkinWindowConfig record;
    record.uuid = window.windowIdentifier();
    // Minimising hides the other windows without telling anyone: their
    // saved visibility stands until the main window comes back.
    record.isVisible = saved && mainMinimized ? saved->isVisible : window.isShownOnScreen();
    const auto* framed = dynamic_cast<const EmbedWindow*>(&window);
    if (dynamic_cast<const ResizableWindow*>(&window) && (!framed || framed->canResize))
        record.size = window.nonScaledFrameSize;
    record.shaded = framed ? false : window.isShaded();
    const ScreenRect frame = window.frame();
    record.origin = QPointF(frame.minX(), frame.maxY());
    return record;
}

void ClassicSkinPlugin::captureWindowConfigs()
{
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
    if (auto* view = viewOf<BaseView>(&window)) {
        view->dimTitleBarWhenInactive = common.dimWindowTitleBars;
        if (auto* player = qobject_cast<PlayerBaseView*>(view))
            player->updateTitleBarButtons();
        if (auto* eq = qobject_cast<EqualizerBaseView*>(view))
            eq->updateTitleBarButtons();
        view->update();
        if (view->skinCursorEnabled() != common.useSkinnedMouseCursors)
            view->setSkinCursorEnabled(common.useSkinnedMouseCursors);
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
            if (window->windowIdentifier() != id)
                continue;
            window->setIsVisible(visible);
            if (visible)
                window->windowSystem().orderFront(window);
            break;
        }
    }
}

// ---------------------------------------------------------------- refreshes

void ClassicSkinPlugin::applyVisualizerSettings()
{
    if (auto* main = viewOf<PlayerBaseView>(mainWindow_.get())) {
        main->visualizer->config = ClassicSkinConfig::shared().visualizer;
        main->visualizer->applyFalloff();
    }
}

void ClassicSkinPlugin::updateMainWindow()
{
    applyVisualizerSettings();
    auto* normal = viewOf<PlayerNormalView>(mainWindow_.get());
    auto* shade = viewOf<PlayerShadeView>(mainWindow_.get());
    const std::optional<double> duration = coreApi_.duration();
    const std::optional<long long> position = wholeSeconds(coreApi_.position());
    auto timer = [&](BaseTimerDisplay* display, Slider* slider) {
        display->coreApi = timerMode_;
        display->setVisible(!displayFlashIsHidden_);
        display->totalDuration = duration;
        slider->setMaxValue(duration.value_or(0));
        if (position) {
            display->duration = *position;
            display->updateTime();
        }
    };
    if (normal)
        timer(normal->timerDisplay, normal->positionSlider);
    if (shade)
        timer(shade->timerDisplay, shade->positionSlider);
    if (auto* main = viewOf<PlayerBaseView>(mainWindow_.get()))
        main->eggMode = coreApi_.eggMode();
}

void ClassicSkinPlugin::updatePlaybackState()
{
    const PlayState state = playState(coreApi_.playbackState());
    if (auto* main = viewOf<PlayerBaseView>(mainWindow_.get())) {
        main->positionSlider->setVisible(coreApi_.isSeekable());
        main->state = state;
        main->updateState();
    }
    if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get()))
        list->setState(state);
}

void ClassicSkinPlugin::updateStreamInfo()
{
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get()))
        normal->setStreamInfo(coreApi_.bitrate(), coreApi_.sampleRate(), coreApi_.channels());
}

void ClassicSkinPlugin::updateAlbumArt()
{
    if (albumArtView_)
        albumArtView_->setImage(coreApi_.albumArt());
}

void ClassicSkinPlugin::updateVolumeAndBalance()
{
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
        normal->volumeSlider->setIntegerValue(coreApi_.volume());
        normal->balanceSlider->setIntegerValue(coreApi_.balance());
    }
    if (auto* shade = viewOf<EqualizerShadeView>(equalizerWindow_.get())) {
        shade->volumeSlider->setIntegerValue(coreApi_.volume());
        shade->balanceSlider->setIntegerValue(coreApi_.balance());
    }
}

void ClassicSkinPlugin::updateToggleButtons()
{
    auto* normal = viewOf<PlayerNormalView>(mainWindow_.get());
    if (!normal)
        return;
    const auto set = [](Button* button, bool on) {
        button->setState(on ? 1 : 0);
        button->updateImages();
    };
    set(normal->repeatButton, playlist_.repeating());
    set(normal->shuffleButton, playlist_.shuffle());
    set(normal->playlistButton, playlistWindow_ && playlistWindow_->isShownOnScreen());
    set(normal->equalizerButton, equalizerWindow_->isShownOnScreen());
}

void ClassicSkinPlugin::updateClutterBar()
{
    auto* normal = viewOf<PlayerNormalView>(mainWindow_.get());
    if (!normal)
        return;
    normal->clutterBar->setVisible(ClassicSkinConfig::shared().common.alwaysShowClutterbar);
    normal->clutterBar->alwaysOnTopEnabled = coreApi_.alwaysOnTop();
    normal->clutterBar->doubleSizedEnabled = coreApi_.doubleSized();
    normal->clutterBar->update();
}

void ClassicSkinPlugin::updateEqualizerWindow()
{
    auto* normal = viewOf<EqualizerNormalView>(equalizerWindow_.get());
    if (!normal)
        return;
    normal->enableEqButton->setState(coreApi_.equalizerEnabled() ? 1 : 0);
    normal->enableEqButton->updateImages();
    normal->autoButton->setState(coreApi_.equalizerAutoEnable() ? 1 : 0);
    normal->autoButton->updateImages();
    normal->setValues(coreApi_.equalizerValues());
}

void ClassicSkinPlugin::updateTitleDisplaySettings()
{
    auto* normal = viewOf<PlayerNormalView>(mainWindow_.get());
    if (!normal)
        return;
    TitleDisplay* title = normal->titleDisplay;
    const ClassicSkinCommonConfig& common = ClassicSkinConfig::shared().common;
    title->fontName = coreApi_.fontName();
    title->useSkinFont = coreApi_.useSkinFont();
    title->updateFont();
    title->antialiasText = common.enableFontAntialiasing;
    title->bitmapStyle = common.useSkinneFontForMainWindow;
    title->rebuildText();
}

void ClassicSkinPlugin::showFeedback(const QString& text)
{
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
        normal->titleDisplay->text = text;
        normal->titleDisplay->rebuildText();
    }
}

void ClassicSkinPlugin::setupTimers()
{
    const State::Kind state = coreApi_.playbackState().kind;
    if (state == State::Kind::playing) {
        const std::optional<double> duration = coreApi_.duration();
        if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
            normal->timerDisplay->totalDuration = duration;
            normal->positionSlider->setMaxValue(duration.value_or(0));
        }
        if (auto* shade = viewOf<PlayerShadeView>(mainWindow_.get())) {
            shade->timerDisplay->totalDuration = duration;
            shade->positionSlider->setMaxValue(duration.value_or(0));
        }
        if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get()))
            list->timerDisplay->totalDuration = duration;
        if (tick_.isActive())
            return;
        tick_.start();
    } else {
        tick_.stop();
    }
    if (coreApi_.playbackState().kind == State::Kind::paused) {
        if (!flash_.isActive())
            flash_.start();
    } else {
        flash_.stop();
        updateToggleButtons();
        updatePlaylistTimer();
        displayFlashIsHidden_ = false;
    }
}

void ClassicSkinPlugin::timerTick()
{
    const std::optional<long long> position = wholeSeconds(coreApi_.position());
    if (!position)
        return;
    const long long p = *position;
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
        normal->timerDisplay->duration = p;
        normal->timerDisplay->updateTime();
        if (!normal->positionSliderLocked && normal->positionSlider->integerValue() != p)
            normal->positionSlider->setIntegerValue(static_cast<int>(p));
    }
    if (auto* shade = viewOf<PlayerShadeView>(mainWindow_.get()); shade && !shade->positionSliderLocked) {
        shade->timerDisplay->duration = p;
        shade->timerDisplay->updateTime();
        if (shade->positionSlider->integerValue() != p)
            shade->positionSlider->setIntegerValue(static_cast<int>(p));
    }
    if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get())) {
        list->timerDisplay->duration = p;
        list->timerDisplay->updateTime();
    }
    if (auto* main = viewOf<PlayerBaseView>(mainWindow_.get())) {
        switch (ClassicSkinConfig::shared().visualizer.type) {
        case ClassicSkinVisStyle::spectrum:
            main->visualizer->update(coreApi_.fftData());
            break;
        case ClassicSkinVisStyle::oscilloscope:
            main->visualizer->update(coreApi_.waveData());
            break;
        case ClassicSkinVisStyle::off:
            main->visualizer->update();
            break;
        }
    }
}

void ClassicSkinPlugin::displayFlashTick()
{
    displayFlashIsHidden_ = !displayFlashIsHidden_;
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get()))
        normal->timerDisplay->setVisible(!displayFlashIsHidden_);
    if (auto* shade = viewOf<PlayerShadeView>(mainWindow_.get()))
        shade->timerDisplay->setVisible(!displayFlashIsHidden_);
    if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get()))
        list->timerDisplay->setVisible(!displayFlashIsHidden_);
}

void ClassicSkinPlugin::updateTitleText()
{
    if (auto* base = viewOf<PlaylistBaseView>(playlistWindow_.get()))
        base->reloadPlaylist();
    PlSongDisplay* songLine = nullptr;
    if (auto* shade = viewOf<PlaylistShadeView>(playlistWindow_.get())) {
        songLine = shade->plSongDisplay;
        songLine->text.reset();
        songLine->showPlaceholder();
        songLine->duration.reset();
        songLine->update();
    }
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
        normal->titleDisplay->text = defaultTitle_;
        normal->titleDisplay->rebuildText();
    }
    // One read that doesn't wait for a fill under way, whatever the size.
    const PlaylistSummary summary = playlist_.summary();
    const std::optional<int>& active = summary.activeIndex;
    const std::optional<PlaylistItem>& item = summary.activeItem;
    if (item) {
        const bool position = ClassicSkinConfig::shared().common.displayPlaylistPosition;
        QString text = FeedbackTexts::itemTitle(position ? std::optional<int>(*active + 1) : std::nullopt,
                                                item->title, item->path);
        std::optional<QString> length;
        if (item->duration)
            length = FeedbackTexts::minutesSeconds(*item->duration);
        if (songLine) {
            songLine->text = text;
            songLine->showPlaceholder();
            songLine->duration = length;
            songLine->update();
        }
        if (length)
            text += QStringLiteral(" (") + *length + QLatin1Char(')');
        if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
            normal->titleDisplay->text = text;
            normal->titleDisplay->rebuildText();
        }
    }
    std::optional<std::vector<std::int64_t>> selected;
    if (summary.selectedCount > 0)
        selected.emplace(1, summary.selectedDuration.value_or(0));
    if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get()))
        list->infoDisplay->setText(FeedbackTexts::playlistInfo(selected, summary.totalDuration));
}

void ClassicSkinPlugin::mainWindowVisibilityChanged()
{
    if (mainWindow_->isShownOnScreen()) {
        setupTimers();
        restoreVisibleWindows();
        mainWindow_->windowSystem().makeKeyAndOrderFront(mainWindow_.get());
    } else if (playlistWindow_ && playlistWindow_->isShownOnScreen()) {
        // The playlist's time still shows: the timers keep running.
    } else {
        tick_.stop();
        flash_.stop();
    }
}

void ClassicSkinPlugin::applyPreferences()
{
    updateAll();
}

void ClassicSkinPlugin::addObservers()
{
    connect(&NotificationHub::instance(), &NotificationHub::pluginPreferencesUpdated, this, [this] {
        applyPreferences();
        updateTitle();
    });
    for (Window* window : appWindows())
        window->installEventFilter(this);
}

void ClassicSkinPlugin::addWindowShortcuts()
{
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
    if (type == QEvent::ContextMenu) {
        // A right click on the body opens the main menu; the playlist's rows
        // have a menu of their own.
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        for (QWidget* hit = window->childAt(menuEvent->pos()); hit; hit = hit->parentWidget())
            if (qobject_cast<PlaylistView*>(hit))
                return false;
        if (QMenu* mainMenu = coreApi_.mainMenu()) {
            mainMenu->popup(menuEvent->globalPos());
            return true;
        }
        return false;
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
                    visibilityChangePending_ = false;
                    mainWindowVisibilityChanged();
                },
                Qt::QueuedConnection);
        }
    }
    else if (window == playlistWindow_.get() || window == equalizerWindow_.get())
        updateToggleButtons();
    return false;
}

// ---------------------------------------------------------------- main window wiring

void ClassicSkinPlugin::setUpMainView()
{
    updateMainWindow();
    updatePlaybackState();
    updateVolumeAndBalance();
    applyWindowOptions();
    updateStreamInfo();
    wireMainWindow();
    setupTimers();
    updateTitle();
}

void ClassicSkinPlugin::setUpPlaylistView()
{
    updatePlaylistTimer();
    wirePlaylistDelegates();
    wirePlaylistMenuButtons();
    wirePlaylistTransport();
    updatePlaylistSettings();
    if (auto* base = viewOf<PlaylistBaseView>(playlistWindow_.get()))
        base->reloadPlaylist();
}

void ClassicSkinPlugin::setUpEqualizerView()
{
    updateVolumeAndBalance();
    wireEqualizerWindow();
    updateEqualizerWindow();
}

void ClassicSkinPlugin::installShadeHandlers()
{
    // Shading swaps in a fresh content view: it is set up as at start.
    mainWindow_->shadeHandler = bind([](ClassicSkinPlugin* self, SkinWidget*) {
        self->setUpMainView();
        self->updateAll();
    });
    equalizerWindow_->shadeHandler = bind([](ClassicSkinPlugin* self, SkinWidget*) { self->setUpEqualizerView(); });
    if (playlistWindow_)
        playlistWindow_->shadeHandler = bind([](ClassicSkinPlugin* self, SkinWidget*) {
            self->setUpPlaylistView();
            self->updateTitle();
        });
}

void ClassicSkinPlugin::wireMainWindow()
{
    const auto button = [this](Button* b, void (ClassicSkinPlugin::*method)()) {
        b->action = bind([method](ClassicSkinPlugin* self, Button*) { (self->*method)(); });
    };
    const auto slider = [this](Slider* s, void (ClassicSkinPlugin::*method)(Slider*)) { s->action = bind(method); };
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
        slider(normal->volumeSlider, &ClassicSkinPlugin::volumeChanged);
        slider(normal->balanceSlider, &ClassicSkinPlugin::balanceChanged);
    }
    if (auto* base = viewOf<PlayerBaseView>(mainWindow_.get()))
        slider(base->positionSlider, &ClassicSkinPlugin::positionChanged);
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
        normal->overItemHandler = bind(&ClassicSkinPlugin::clutterBarOverItem);
        normal->selectItemHandler = bind(&ClassicSkinPlugin::clutterBarSelectedItem);
    }
    if (auto* base = viewOf<PlayerBaseView>(mainWindow_.get())) {
        button(base->minimizeButton, &ClassicSkinPlugin::minimizePressed);
        button(base->closeButton, &ClassicSkinPlugin::closePressed);
    }
    if (auto* normal = viewOf<PlayerNormalView>(mainWindow_.get())) {
        button(normal->repeatButton, &ClassicSkinPlugin::repeatButtonPressed);
        button(normal->shuffleButton, &ClassicSkinPlugin::shuffleButtonPressed);
        button(normal->playlistButton, &ClassicSkinPlugin::playlistButtonPressed);
        button(normal->equalizerButton, &ClassicSkinPlugin::equalizerButtonPressed);
        normal->filesDragged = bind(&ClassicSkinPlugin::filesDragged);
    }
    if (auto* base = viewOf<PlayerBaseView>(mainWindow_.get())) {
        base->menuButton->action = bind(&ClassicSkinPlugin::menuButtonPressed);
        button(base->previousButton, &ClassicSkinPlugin::previousPressed);
        button(base->playButton, &ClassicSkinPlugin::playPressed);
        button(base->pauseButton, &ClassicSkinPlugin::pausePressed);
        button(base->stopButton, &ClassicSkinPlugin::stopPressed);
        button(base->nextButton, &ClassicSkinPlugin::nextPressed);
        button(base->ejectButton, &ClassicSkinPlugin::ejectPressed);
        base->visualizer->styleChangedHandler = bind(&ClassicSkinPlugin::visualizerStyleChanged);
    }
}

void ClassicSkinPlugin::previousPressed() { coreApi_.previous(); }

void ClassicSkinPlugin::playPressed()
{
    // Play on an empty queue asks for something to play.
    if (playlist_.summary().count != 0)
        coreApi_.play(std::nullopt);
    else
        coreApi_.openFiles(true);
}

void ClassicSkinPlugin::pausePressed() { coreApi_.pause(); }
void ClassicSkinPlugin::stopPressed() { coreApi_.stop(); }
void ClassicSkinPlugin::nextPressed() { coreApi_.next(); }
void ClassicSkinPlugin::ejectPressed() { coreApi_.openFiles(true); }

void ClassicSkinPlugin::volumeChanged(Slider* sender)
{
    const int n = sender->integerValue();
    showFeedback(FeedbackTexts::volumeText(n));
    coreApi_.setVolume(n);
    updateVolumeAndBalance();
    if (sender->isFinalAction())
        updateTitle();
}

void ClassicSkinPlugin::balanceChanged(Slider* sender)
{
    const int v = FeedbackTexts::balanceDetent(sender->integerValue());
    if (v != sender->integerValue())
        sender->setIntegerValue(v);
    showFeedback(FeedbackTexts::balanceText(v));
    coreApi_.setBalance(v);
    updateVolumeAndBalance();
    if (sender->isFinalAction())
        updateTitle();
}

void ClassicSkinPlugin::positionChanged(Slider* sender)
{
    const int v = sender->integerValue();
    if (auto* base = viewOf<PlayerBaseView>(mainWindow_.get()))
        base->positionSliderLocked = true;
    auto* normal = viewOf<PlayerNormalView>(mainWindow_.get());
    if (normal)
        showFeedback(FeedbackTexts::seekText(v, static_cast<int>(sender->maxValue())));
    if (auto* shade = viewOf<PlayerShadeView>(mainWindow_.get())) {
        shade->timerDisplay->duration = v;
        shade->timerDisplay->updateTime();
    }
    if (!sender->isFinalAction())
        return;
    // Only the release seeks; dragging never does.
    coreApi_.setPosition(sender->doubleValue());
    if (normal) {
        normal->timerDisplay->duration = v;
        normal->timerDisplay->updateTime();
    }
    updateTitle();
    if (auto* base = viewOf<PlayerBaseView>(mainWindow_.get()))
        base->positionSliderLocked = false;
}

void ClassicSkinPlugin::minimizePressed()
{
    for (Window* window : appWindows()) {
        if (window == mainWindow_.get())
            window->showMinimized();
        else
            window->setIsVisibleSilently(false);
    }
}

void ClassicSkinPlugin::closePressed()
{
    if (coreApi_.closeOnCloseButtonPressed()) {
        if (terminateHandler)
            terminateHandler();
        return;
    }
    for (Window* window : appWindows())
        window->setIsVisibleSilently(false);
}

void ClassicSkinPlugin::menuButtonPressed(Button* sender)
{
    if (QMenu* mainMenu = coreApi_.mainMenu())
        mainMenu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void ClassicSkinPlugin::playlistButtonPressed()
{
    if (playlistWindow_)
        playlistWindow_->setIsVisible(!playlistWindow_->isShownOnScreen());
    updateToggleButtons();
}

void ClassicSkinPlugin::equalizerButtonPressed()
{
    equalizerWindow_->setIsVisible(!equalizerWindow_->isShownOnScreen());
    updateToggleButtons();
}

void ClassicSkinPlugin::repeatButtonPressed()
{
    playlist_.setRepeating(!playlist_.repeating());
    updateAll();
}

void ClassicSkinPlugin::shuffleButtonPressed()
{
    playlist_.setShuffle(!playlist_.shuffle());
    updateAll();
}

void ClassicSkinPlugin::clutterBarOverItem(int item)
{
    if (const auto text = FeedbackTexts::clutterBarText(item, coreApi_.alwaysOnTop(), coreApi_.doubleSized()))
        showFeedback(*text);
}

void ClassicSkinPlugin::clutterBarSelectedItem(std::optional<int> item)
{
    // The options and file-info panels are modal: asked for before they
    // open, the title comes back while they are shown, not when they close.
    updateTitle();
    switch (item.value_or(-1)) {
    case 0:
        coreApi_.showPreferences();
        break;
    case 1:
        coreApi_.setAlwaysOnTop(!coreApi_.alwaysOnTop());
        break;
    case 2:
        coreApi_.showInfo();
        break;
    case 3:
        coreApi_.setDoubleSized(!coreApi_.doubleSized());
        break;
    default:
        break;
    }
    applyWindowOptions();
    updateClutterBar();
    updateTitle();
}

void ClassicSkinPlugin::visualizerStyleChanged()
{
    if (auto* main = viewOf<PlayerBaseView>(mainWindow_.get()))
        ClassicSkinConfig::shared().visualizer.type = main->visualizer->config.type;
}

void ClassicSkinPlugin::filesDragged(const QStringList& paths)
{
    if (const auto process = coreApi_.processDraggedFiles())
        process(paths);
}

// ---------------------------------------------------------------- equalizer window

void ClassicSkinPlugin::wireEqualizerWindow()
{
    if (auto* shade = viewOf<EqualizerShadeView>(equalizerWindow_.get())) {
        shade->volumeSlider->action = bind(&ClassicSkinPlugin::volumeChanged);
        shade->balanceSlider->action = bind(&ClassicSkinPlugin::balanceChanged);
    }
    if (auto* normal = viewOf<EqualizerNormalView>(equalizerWindow_.get())) {
        normal->presetButton->action = bind(&ClassicSkinPlugin::equalizerPresetPressed);
        normal->equalizerChangedHandler = bind(&ClassicSkinPlugin::equalizerChanged);
        normal->enableEqButton->action = bind([](ClassicSkinPlugin* self, Button*) { self->equalizerOnOffPressed(); });
        normal->autoButton->action = bind([](ClassicSkinPlugin* self, Button*) { self->equalizerAutoPressed(); });
    }
}

void ClassicSkinPlugin::equalizerOnOffPressed()
{
    coreApi_.setEqualizerEnabled(!coreApi_.equalizerEnabled());
    updateEqualizerWindow();
}

void ClassicSkinPlugin::equalizerAutoPressed()
{
    coreApi_.setEqualizerAutoEnable(!coreApi_.equalizerAutoEnable());
    updateEqualizerWindow();
}

void ClassicSkinPlugin::equalizerPresetPressed(Button* sender)
{
    if (QMenu* presets = coreApi_.equalizerPresetsMenu())
        presets->popup(sender->mapToGlobal(QPoint(0, 0)));
}

void ClassicSkinPlugin::equalizerChanged(QWidget* sender, const std::vector<int>& values)
{
    coreApi_.setEqualizerValues(values);
    auto* slider = qobject_cast<Slider*>(sender);
    auto* normal = viewOf<EqualizerNormalView>(equalizerWindow_.get());
    if (!slider || !normal)
        return;
    const auto found = std::find(normal->sliders.begin(), normal->sliders.end(), slider);
    const int tag = static_cast<int>(found - normal->sliders.begin());
    if (found == normal->sliders.end() || tag >= static_cast<int>(values.size()))
        return;
    if (const auto text = FeedbackTexts::equalizerBandText(tag, values[static_cast<std::size_t>(tag)]))
        showFeedback(*text);
    if (slider->isFinalAction())
        updateTitle();
}

// ---------------------------------------------------------------- playlist window

void ClassicSkinPlugin::updatePlaylistSettings()
{
    const ClassicSkinCommonConfig& common = ClassicSkinConfig::shared().common;
    if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get())) {
        PlaylistView* view = list->playlistView;
        view->fontName = coreApi_.fontName();
        view->fontSize = coreApi_.playlistTextSize();
        view->useSkinFont = coreApi_.useSkinFont();
        view->showPlaylistNumbers = coreApi_.showPlaylistNumbers();
        view->showZeroPadNumbers = coreApi_.showZeroPadNumbers();
        view->antialiasText = common.enableFontAntialiasing;
        view->updateFont();
        view->update();
        list->oldSchoolMode = common.oldSchoolPlaylistButtonBehavior;
        list->applyOldSchoolMode();
    }
    if (auto* shade = viewOf<PlaylistShadeView>(playlistWindow_.get())) {
        PlSongDisplay* line = shade->plSongDisplay;
        line->fontName = coreApi_.fontName();
        line->useSkinFont = coreApi_.useSkinFont();
        line->antialiasText = common.enableFontAntialiasing;
        line->updateFont();
        line->update();
    }
}

void ClassicSkinPlugin::updatePlaylistTimer()
{
    auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get());
    if (!list)
        return;
    if (displayFlashIsHidden_)
        list->timerDisplay->setVisible(false);
    list->setState(playState(coreApi_.playbackState()));
    list->timerDisplay->totalDuration = coreApi_.duration();
    if (const std::optional<long long> position = wholeSeconds(coreApi_.position())) {
        list->timerDisplay->duration = *position;
        list->timerDisplay->updateTime();
    }
    list->timerDisplay->coreApi = timerMode_;
}

void ClassicSkinPlugin::scrollToActiveItem(std::optional<int>)
{
    if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get()))
        list->playlistView->scrollToItem();
}

void ClassicSkinPlugin::wirePlaylistDelegates()
{
    if (auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get())) {
        list->setDelegate(this);
        list->setDataSource(this);
        // Rows dragged from the library are read by the library itself.
        if (mediaLibrary_) {
            list->playlistView->setLibraryRowsReader(
                [library = mediaLibrary_](const QMimeData& mime) { return library->droppedRows(mime); });
        }
    }
}

void ClassicSkinPlugin::wirePlaylistMenuButtons()
{
    auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get());
    if (!list)
        return;
    list->addButton->onAction = bind(&ClassicSkinPlugin::addMenuChosen);
    list->removeButton->onAction = bind(&ClassicSkinPlugin::removeMenuChosen);
    list->selectButton->onAction = bind(&ClassicSkinPlugin::selectMenuChosen);
    list->miscButton->onAction = bind(&ClassicSkinPlugin::miscMenuChosen);
    list->listButton->onAction = bind(&ClassicSkinPlugin::listMenuChosen);
}

void ClassicSkinPlugin::wirePlaylistTransport()
{
    auto* list = viewOf<PlaylistNormalView>(playlistWindow_.get());
    if (!list)
        return;
    const std::vector<std::pair<Button*, void (ClassicSkinPlugin::*)()>> buttons{
        {list->previousButton, &ClassicSkinPlugin::previousPressed}, {list->playButton, &ClassicSkinPlugin::playPressed},
        {list->pauseButton, &ClassicSkinPlugin::pausePressed},       {list->stopButton, &ClassicSkinPlugin::stopPressed},
        {list->nextButton, &ClassicSkinPlugin::nextPressed},         {list->ejectButton, &ClassicSkinPlugin::ejectPressed}};
    for (const auto& [button, method] : buttons)
        button->action = bind([method](ClassicSkinPlugin* self, Button*) { (self->*method)(); });
}

void ClassicSkinPlugin::runStripItem(int item, std::initializer_list<std::function<void()>> actions)
{
    // Item 0 is the strip's lowest; a number past the strip does nothing.
    if (item >= 0 && item < static_cast<int>(actions.size()))
        (*(actions.begin() + item))();
}

void ClassicSkinPlugin::addMenuChosen(int item)
{
    runStripItem(item, {[this] { coreApi_.openFiles(false); }, [this] { coreApi_.openFolder(false); },
                        [this] { coreApi_.openUrl(false); }});
}

void ClassicSkinPlugin::removeMenuChosen(int item)
{
    runStripItem(item, {[this] { playlist_.removeSelected(); }, [this] { playlist_.cropSelected(); },
                        [this] { playlist_.clear(); },
                        [this] {
                            showStripMenu({{"Playlist.RemoveAllDead", [](Playlist& p) { p.removeMissingFiles(); }},
                                           {"Playlist.PhysicallyRemoveSelected",
                                            [](Playlist& p) { p.physicallyRemoveSelected(); }}});
                        }});
}

void ClassicSkinPlugin::selectMenuChosen(int item)
{
    runStripItem(item, {[this] { playlist_.selectAll(); }, [this] { playlist_.deselectAll(); },
                        [this] { playlist_.invertSelection(); }});
}

void ClassicSkinPlugin::miscMenuChosen(int item)
{
    runStripItem(
        item,
        {[this] {
             showStripMenu({{"Playlist.GenerateHtmlPlaylist", [](Playlist& p) { p.generateHtmlPlaylist(); }},
                            {nullptr, nullptr},
                            {"Playlist.RebuildSelectedTitles", [](Playlist& p) { p.rebuildSelectedTitles(); }}});
         },
         [this] { coreApi_.showInfo(); },
         [this] {
             showStripMenu({{"Playlist.SortByTitle", [](Playlist& p) { p.sortByTitle(); }},
                            {"Playlist.SortByFileName", [](Playlist& p) { p.sortByFilename(); }},
                            {"Playlist.SortByPathAndFileName", [](Playlist& p) { p.sortByPathAndFilename(); }},
                            {nullptr, nullptr},
                            {"Playlist.ReverseList", [](Playlist& p) { p.reverseList(); }},
                            {"Playlist.RandomizeList", [](Playlist& p) { p.randomize(); }}});
         }});
}

void ClassicSkinPlugin::listMenuChosen(int item)
{
    runStripItem(item, {[this] { coreApi_.openPlaylist(); }, [this] { coreApi_.savePlaylist(); },
                        [this] { playlist_.clear(); }});
}

void ClassicSkinPlugin::showStripMenu(
    const std::vector<std::pair<const char*, std::function<void(Playlist&)>>>& items)
{
    // Built anew each time; a null title is a separator.
    stripMenu_ = std::make_unique<QMenu>();
    for (const auto& [key, action] : items) {
        if (!key) {
            stripMenu_->addSeparator();
            continue;
        }
        QAction* entry = stripMenu_->addAction(classicText(QString::fromLatin1(key)));
        connect(entry, &QAction::triggered, this, [this, action = action] { action(playlist_); });
    }
    // The menu opens at the pointer of the press that chose the item.
    if (CurrentEvent::type() != QEvent::None)
        stripMenu_->popup(CurrentEvent::globalPosition().toPoint());
}

// ---------------------------------------------------------------- the list's queue

// The list's reads don't wait for a fill under way: they show what is in.
std::optional<PlaylistItem> ClassicSkinPlugin::item(int index) const { return playlist_.currentItem(index); }

bool ClassicSkinPlugin::isItemSelected(int index) const
{
    const std::optional<PlaylistItem> entry = playlist_.currentItem(index);
    return entry && entry->selected;
}

std::optional<int> ClassicSkinPlugin::firstSelectedIndex() const
{
    if (playlist_.summary().selectedCount == 0)
        return std::nullopt;
    const auto selected = playlist_.selectedIndexes();
    if (!selected || selected->empty())
        return std::nullopt;
    return selected->front();
}

int ClassicSkinPlugin::count() const { return playlist_.summary().count; }

std::optional<int> ClassicSkinPlugin::activeIndex() const { return playlist_.summary().activeIndex; }

void ClassicSkinPlugin::swapItems(int first, int second) { playlist_.swapItems(first, second); }

void ClassicSkinPlugin::insert(const QStringList& paths, int index) { playlist_.insert(paths, index); }

void ClassicSkinPlugin::selectItem(int index) { playlist_.setSelected(true, index); }

void ClassicSkinPlugin::deselectItem(int index) { playlist_.setSelected(false, index); }

void ClassicSkinPlugin::activateItem(int index)
{
    // The queue runs its edits in order: the play request sees the new entry.
    playlist_.setActiveIndex(index);
    coreApi_.play(std::nullopt);
}

void ClassicSkinPlugin::deselectAll() { playlist_.deselectAll(); }

void ClassicSkinPlugin::showContextMenu(const QPoint& globalPosition)
{
    if (QMenu* menu = coreApi_.contextMenu())
        menu->popup(globalPosition);
}

} // namespace kavio
