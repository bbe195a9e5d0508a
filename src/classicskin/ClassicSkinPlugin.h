// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/SkinPlugin.h"
#include "hostapi/SkinPluginDescriptor.h"
#include "classicskin/AlbumArtView.h"
#include "playback/PlaylistTitleFormat.h"
#include "skin/ClassicMenu.h"
#include "skin/ClassicSkinConfig.h"
#include "skin/Skin.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace kavio {

class Logger;

class AlbumArtWindow;
class CoreApiService;
class EqualizerController;
class EqualizerWindow;
class FramedWindowsController;
class MLWindow;
class MediaLibraryView;
class PlayerController;
class PlayerWindow;
class Playlist;
class PlaylistController;
class PlaylistWindow;
class TimerModeHost;
class Window;
class WindowSystem;

// The classic skin plug-in: the skinned player made of five windows (main,
// playlist, equalizer, album art, media library) cut from a classic skin
// archive. The plug-in owns the windows and their life cycle: it places
// them where they were left (or stacked down the left of the screen on the
// first run) and keeps their records, runs the display timer (the 1/30 s
// tick while playing, the 1.3 s blink of the time digits while paused,
// nothing otherwise: one timer for both, as they never run together), hands
// every refresh to the controller of the window it concerns. The
// controllers (main window, equalizer, playlist, framed windows) bind their
// window's views to the host, turning every press, drag and drop into a
// call of the host interface or the play queue.
//
// It reaches the program only through the host interface, the play queue
// and the (optional) library view it is made with; all of them outlive it.
// The plug-in's settings live in the module-wide ClassicSkinConfig, read
// from the host at start() and handed back by saveConfig().
//
// Threads: main thread, except updateTitle (any thread). Nothing fails:
// a content view of an unexpected form is skipped, a window record from
// the settings file is clamped before use.
class ClassicSkinPlugin : public QObject, public SkinPlugin {
    Q_OBJECT
public:
    static inline const QString kUuid = QStringLiteral("91064DC5-113F-4F22-981D-E690026D96B9");
    static inline const QString kName = QStringLiteral("Classic skin");
    static inline const QString kSkinExtension = QStringLiteral("wsz");

    // The plug-in type as the host's registry lists it.
    static SkinPluginDescriptor descriptor();

    // Builds the five windows, hidden, and their controllers. `system` is
    // the window system the windows use (the Qt one when null).
    ClassicSkinPlugin(CoreApiService& coreApi, Playlist& playlist, MediaLibraryView* mediaLibrary,
                      WindowSystem* system = nullptr);
    ~ClassicSkinPlugin() override;

    // ------------------------------------------------ SkinPlugin
    QString name() const override { return kName; }
    QString uuid() const override { return kUuid; }
    QString skinExtension() const override { return kSkinExtension; }
    QMenu* menu() override { return &menu_; }
    bool isPlaylistWindowKey() const override;
    std::optional<QString> equalizer() const override { return equalizer_; }
    void setEqualizer(std::optional<QString> equalizer) override { equalizer_ = std::move(equalizer); }
    void reloadSkin() override;
    // Places the windows as their records say. With showOthersAfterFirstFrame
    // and the main window really on screen, the other open windows show once
    // the main window has drawn its first frame (they count as shown until
    // then); otherwise every window shows at once.
    void start() override;
    bool showOthersAfterFirstFrame = false;
    // How long the other windows wait for the main window's first frame at most.
    static constexpr int kFirstFrameTimeoutMs = 2000;
    void saveConfig() override;
    void updateAll() override;
    bool handleReopen(bool hasVisibleWindows) override;
    void updateTitle() override;
    void scrollToActiveItem(std::optional<int> index) override;
    void playbackStateChanged() override;
    void keepWindowsOnScreen() override;

    // ------------------------------------------------ windows and controllers
    PlayerWindow* mainWindow() const { return mainWindow_.get(); }
    PlaylistWindow* playlistWindow() const { return playlistWindow_.get(); }
    EqualizerWindow* equalizerWindow() const { return equalizerWindow_.get(); }
    AlbumArtWindow* albumArtWindow() const { return albumArtWindow_.get(); }
    MLWindow* mediaLibraryWindow() const { return mediaLibraryWindow_.get(); }
    AlbumArtView* albumArtView() const;
    // The windows that exist, in creation order.
    std::vector<Window*> appWindows() const;
    PlayerController& playerController() const { return *playerController_; }
    PlaylistController& playlistController() const { return *playlistController_; }
    EqualizerController& equalizerController() const { return *equalizerController_; }
    FramedWindowsController& framedWindowsController() const { return *framedController_; }
    // The main title display's text while nothing is active.
    const QString& defaultTitle() const { return defaultTitle_; }

    // Runs when the close button should quit (the host's quit by default).
    std::function<void()> terminateHandler;
    // The folder the host extracted the current skin into (the program's
    // temporary folder); reloadSkin loads the skin from it.
    std::function<std::filesystem::path()> skinFolder;
    // The skin the windows draw from, loaded by the last reloadSkin.
    const std::shared_ptr<const Skin>& skin() const { return skin_; }

    // ------------------------------------------------ window records
    void setupWindows();
    // Places a window from its saved record (clamped), or at its default
    // place, titled with `titleKey` of the string table `table`.
    void placeWindow(Window& window, const QString& titleKey, const QString& table, const QSizeF& minimum,
                     bool savedSize);
    void captureWindowConfigs();
    ClassicSkinWindowConfig windowConfig(const Window& window) const;
    void applyWindowOptions();
    void applyWindowOptions(Window& window);
    void restoreVisibleWindows();
    // Shows the windows waiting for the main window's first frame, unless
    // the main window is minimised meanwhile (they show when it comes back).
    void showWaitingWindows();

    // ------------------------------------------------ refreshes of several windows
    void updatePlaybackState();
    void updateVolumeAndBalance();
    // The active entry's title in the main window and the playlist window.
    void updateTitleText();
    // The main window's title on the desktop, from the playing entry.
    void updateMainWindowTitle();
    // The entries' text by the user's template (made again when it changes).
    const PlaylistTitleFormat& titleFormat();
    void applyPreferences();

    // ------------------------------------------------ the display tick and the pause blink
    // Runs the tick while playing and the blink while paused, each only
    // while a window that shows the time is on screen.
    void setupTimers();
    void timerTick();
    void displayFlashTick();
    void mainWindowVisibilityChanged();
    bool isTickRunning() const { return display_.isActive() && displayMode_ == DisplayMode::tick; }
    bool isFlashRunning() const { return display_.isActive() && displayMode_ == DisplayMode::blink; }
    bool timeIsOnScreen() const;
    // The display timer's period while playing: the analyser's 1/30 s frame.
    static constexpr int kTickIntervalMs = 33;
    // The time digits' blink while paused.
    static constexpr int kBlinkIntervalMs = 1300;
    bool displayFlashIsHidden() const { return displayFlashIsHidden_; }
    // Pops up the host's main menu at `globalPosition` (Qt's screen
    // coordinates) from one of the windows; false when the host has none.
    // Until it closes (and its chosen item has run), the playlist commands
    // in it are available as from the playlist window.
    bool popUpMainMenu(const QPoint& globalPosition);

    // What the time digits read and write the time-left mode through.
    const std::shared_ptr<TimerModeHost>& timerMode() const { return timerMode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::shared_ptr<const Skin> skin_;
    void addObservers();
    void addWindowShortcuts();
    void ensureMainWindowShown();
    void mainMenuHidden();

    static const Logger log_;
    CoreApiService& coreApi_;
    Playlist& queue_;
    std::shared_ptr<TimerModeHost> timerMode_;
    QString defaultTitle_;
    std::optional<PlaylistTitleFormat> titleFormat_;
    enum class DisplayMode { tick, blink };
    // Runs the display timer in `mode` (restarting it when the mode changes).
    void runDisplay(DisplayMode mode);
    void displayTimeout();
    void stopDisplay();
    // A timer of the plugin's own (its timer event calls displayTimeout):
    // the tick goes through no signal.
    QBasicTimer display_;
    // Since the last tick (for the marquee's pace).
    QElapsedTimer sinceTick_;
    DisplayMode displayMode_ = DisplayMode::tick;
    bool displayFlashIsHidden_ = false;
    bool visibilityChangePending_ = false;
    bool timersChangePending_ = false;
    // From start() to the main window's first frame, when the other windows
    // wait for it.
    bool awaitingFirstFrame_ = false;
    // Watches for the main window's first paint while windows wait for it.
    std::unique_ptr<QObject> firstFrameWatch_;
    bool mainMenuOpenFromWindows_ = false;
    std::optional<QString> equalizer_;
    ClassicMenu menu_;

    std::unique_ptr<PlayerWindow> mainWindow_;
    std::unique_ptr<PlaylistWindow> playlistWindow_;
    std::unique_ptr<EqualizerWindow> equalizerWindow_;
    std::unique_ptr<AlbumArtWindow> albumArtWindow_;
    std::unique_ptr<MLWindow> mediaLibraryWindow_;

    // Made after the windows and gone before them.
    std::unique_ptr<PlayerController> playerController_;
    std::unique_ptr<PlaylistController> playlistController_;
    std::unique_ptr<EqualizerController> equalizerController_;
    std::unique_ptr<FramedWindowsController> framedController_;
};

} // namespace kavio
