#pragma once

#include "app/api/SkinPlugin.h"
#include "app/api/SkinPluginDescriptor.h"
#include "classicskin/AlbumArtView.h"
#include "classicskin/PlaylistViewDataSource.h"
#include "classicskin/PlaylistViewDelegate.h"
#include "platform/log/Logger.h"
#include "skin/ClassicMenu.h"
#include "skin/ClassicSkinConfig.h"
#include "skin/Skin.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace kavio {

class AlbumArtWindow;
class MLWindow;
class PlaylistWindow;
class Button;
class CoreApiService;
class EqualizerWindow;
class MediaLibraryView;
class Playlist;
class PlayerWindow;
class Slider;
class TimerModeHost;
class Window;
class WindowSystem;

// The classic skin plug-in: the skinned player made of five windows (main,
// playlist, equalizer, album art, media library) cut from a classic skin
// archive. It places them where they were left (or stacked down the left
// of the screen on the first run), copies the player's state into every
// control, runs the 1/30 s display tick while playing and the 1.3 s blink
// of the time digits while paused, and turns every press, drag and drop on
// its windows into a call of the host interface or the play queue, with
// feedback texts in the main window's title display.
//
// It reaches the program only through the host interface, the play queue
// and the (optional) library view it is made with; all of them outlive it.
// The plug-in's settings live in the module-wide ClassicSkinConfig, read
// from the host at start() and handed back by saveConfig().
//
// Threads: main thread, except updateTitle (any thread). Nothing fails:
// a content view of an unexpected form is skipped, a window record from
// the settings file is clamped before use.
class ClassicSkinPlugin : public QObject,
                          public SkinPlugin,
                          public PlaylistViewDataSource,
                          public PlaylistViewDelegate {
    Q_OBJECT
public:
    static inline const QString kUuid = QStringLiteral("91064DC5-113F-4F22-981D-E690026D96B9");
    static inline const QString kName = QStringLiteral("Classic skin");
    static inline const QString kSkinExtension = QStringLiteral("wsz");

    // The plug-in type as the host's registry lists it.
    static SkinPluginDescriptor descriptor();

    // Builds the five windows, hidden. `system` is the window system the
    // windows use (the Qt one when null).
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
    void start() override;
    void saveConfig() override;
    void updateAll() override;
    bool handleReopen(bool hasVisibleWindows) override;
    void updateTitle() override;
    void scrollToActiveItem(std::optional<int> index) override;
    void playbackStateChanged() override;

    // ------------------------------------------------ the playlist list's queue
    std::optional<PlaylistItem> item(int index) const override;
    bool isItemSelected(int index) const override;
    std::optional<int> firstSelectedIndex() const override;
    int count() const override;
    std::optional<int> activeIndex() const override;
    void swapItems(int first, int second) override;
    void insert(const QStringList& paths, int index) override;
    void selectItem(int index) override;
    void deselectItem(int index) override;
    void activateItem(int index) override;
    void deselectAll() override;
    void showContextMenu(const QPoint& globalPosition) override;

    // ------------------------------------------------ windows
    PlayerWindow* mainWindow() const { return mainWindow_.get(); }
    PlaylistWindow* playlistWindow() const { return playlistWindow_.get(); }
    EqualizerWindow* equalizerWindow() const { return equalizerWindow_.get(); }
    AlbumArtWindow* albumArtWindow() const { return albumArtWindow_.get(); }
    MLWindow* mediaLibraryWindow() const { return mediaLibraryWindow_.get(); }
    AlbumArtView* albumArtView() const { return albumArtView_; }
    // The windows that exist, in creation order.
    std::vector<Window*> appWindows() const;
    // The main title display's text while nothing is active.
    const QString& defaultTitle() const { return defaultTitle_; }

    // Runs when the close button should quit (the host's quit by default).
    std::function<void()> terminateHandler;
    // The folder the host extracted the current skin into (the program's
    // temporary folder); reloadSkin loads the skin from it.
    std::function<std::filesystem::path()> skinFolder;
    // The skin the windows draw from, loaded by the last reloadSkin.
    const std::shared_ptr<const Skin>& skin() const { return skin_; }

    // ------------------------------------------------ window set
    void setupWindows();
    void captureWindowConfigs();
    ClassicSkinWindowConfig windowConfig(const Window& window) const;
    void applyWindowOptions();
    void applyWindowOptions(Window& window);
    void restoreVisibleWindows();

    // ------------------------------------------------ refreshes and timers
    void updateMainWindow();
    void updatePlaybackState();
    void updateStreamInfo();
    void updateAlbumArt();
    void updateVolumeAndBalance();
    void updateToggleButtons();
    void updateClutterBar();
    void updateEqualizerWindow();
    void updatePlaylistSettings();
    void updateTitleDisplaySettings();
    void updatePlaylistTimer();
    void updateTitleText();
    void setupTimers();
    void timerTick();
    void displayFlashTick();
    void mainWindowVisibilityChanged();
    void applyPreferences();
    bool isTickRunning() const { return tick_.isActive(); }
    bool isFlashRunning() const { return flash_.isActive(); }
    bool displayFlashIsHidden() const { return displayFlashIsHidden_; }

    // ------------------------------------------------ wiring
    // Fills and wires a window's current content view (at start and after
    // shading swapped it).
    void setUpMainView();
    void setUpPlaylistView();
    void setUpEqualizerView();
    void wireMainWindow();
    void wireEqualizerWindow();
    void wirePlaylistDelegates();
    void wirePlaylistMenuButtons();
    void wirePlaylistTransport();

    // ------------------------------------------------ handlers
    void previousPressed();
    void playPressed();
    void pausePressed();
    void stopPressed();
    void nextPressed();
    void ejectPressed();
    void volumeChanged(Slider* sender);
    void balanceChanged(Slider* sender);
    void positionChanged(Slider* sender);
    void minimizePressed();
    void closePressed();
    void menuButtonPressed(Button* sender);
    void playlistButtonPressed();
    void equalizerButtonPressed();
    void repeatButtonPressed();
    void shuffleButtonPressed();
    void clutterBarOverItem(int item);
    void clutterBarSelectedItem(std::optional<int> item);
    void visualizerStyleChanged();
    void filesDragged(const QStringList& paths);
    void equalizerOnOffPressed();
    void equalizerAutoPressed();
    void equalizerPresetPressed(Button* sender);
    void equalizerChanged(QWidget* sender, const std::vector<int>& values);
    void addMenuChosen(int item);
    void removeMenuChosen(int item);
    void selectMenuChosen(int item);
    void miscMenuChosen(int item);
    void listMenuChosen(int item);

    // The pop-up menus of the playlist strips, built anew each time; the
    // last one shown stays alive until the next (tests read it).
    QMenu* lastStripMenu() const { return stripMenu_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<const Skin> skin_;
    void installShadeHandlers();
    void addObservers();
    void addWindowShortcuts();
    void ensureMainWindowShown();
    void showFeedback(const QString& text);
    void applyVisualizerSettings();
    static void runStripItem(int item, std::initializer_list<std::function<void()>> actions);
    void showStripMenu(const std::vector<std::pair<const char*, std::function<void(Playlist&)>>>& items);
    void placeWindow(Window& window, const QString& titleKey, const QString& table, const QSizeF& minimum,
                     bool savedSize);
    template <typename M>
    auto bind(M method);

    Logger log_{"ClassicSkinPlugin"};
    CoreApiService& coreApi_;
    Playlist& playlist_;
    MediaLibraryView* mediaLibrary_;
    std::shared_ptr<TimerModeHost> timerMode_;
    QString defaultTitle_;
    QTimer tick_;
    QTimer flash_;
    bool displayFlashIsHidden_ = false;
    bool visibilityChangePending_ = false;
    std::optional<QString> equalizer_;
    ClassicMenu menu_;
    std::unique_ptr<QMenu> stripMenu_;
    QPointer<AlbumArtView> albumArtView_;

    std::unique_ptr<PlayerWindow> mainWindow_;
    std::unique_ptr<PlaylistWindow> playlistWindow_;
    std::unique_ptr<EqualizerWindow> equalizerWindow_;
    std::unique_ptr<AlbumArtWindow> albumArtWindow_;
    std::unique_ptr<MLWindow> mediaLibraryWindow_;
};

} // namespace kavio
