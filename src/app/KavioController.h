// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Plugins.h"
#include "platform/CommandLine.h"
#include "playback/AudioEngine.h"
#include "settings/Config.h"
#include "settings/ConfigManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kavio {

class Logger;

class CoreApi;
class CoreEqualizerControl;
class CoreHostCommands;
class CoreFileApi;
class CorePlaylistApi;
class DeferredLibraryView;
class EngineEventRouter;
class Equalizer;
class MainMenu;
class MprisService;
class NowPlaying;
class SessionState;
class MLController;
class PlaylistManager;
class SkinManager;
class SkinPlugin;
class UpdateChecker;

// The application's composition root: builds every long-lived service of
// the player in a fixed order (plug-in registry, play queue, settings,
// engine on the output the settings chose, equalizer, host interface, main
// menu, the session's saving and restoring, the routing of the engine's
// events), wires them to one another, applies the stored settings to the
// engine and makes the skin plug-in. What it does itself is the launch
// (the media library's file, the files opened), the skins' questions, the
// update check and the windows' Hide and reopen.
//
// Threads: built, used and destroyed on the main thread. Nothing throws:
// failures are logged by the services and here.
class KavioController : public QObject {
public:
    // What the controller is made of; tests hand in a registry of their own.
    struct Parts {
        Plugins plugins; // the skin plug-in types, in priority order
        AudioEngine::Parts engine;
        // Whether Now Playing is offered on the session bus (tests without
        // a bus of their own keep it local).
        bool publishNowPlaying = true;
    };

    explicit KavioController(Parts parts);
    ~KavioController() override;
    KavioController(const KavioController&) = delete;
    KavioController& operator=(const KavioController&) = delete;

    Config& config() { return config_; }
    const ConfigManager& configManager() const { return configManager_; }
    AudioEngine& audioEngine() { return *audioEngine_; }
    const Plugins& plugins() const { return plugins_; }
    PlaylistManager& playlist() { return *playlist_; }
    Equalizer& equalizer() { return *equalizer_; }
    CoreApi& coreApi() { return *coreApi_; }
    CoreHostCommands& hostCommands() { return *hostCommands_; }
    MainMenu& mainMenu() { return *mainMenu_; }
    // The state saved at quit and restored at launch.
    SessionState& session() { return *session_; }
    // Where the engine's events and the queue's changes go.
    EngineEventRouter& engineEvents() { return *engineEvents_; }
    // The media library window's controller, built on first use (the
    // plug-in gets a view that builds it when it first draws).
    MLController& mediaLibrary();
    // The active skin plug-in, or null.
    SkinPlugin* skinPlugin() const;

    // ------------------------------------------------ launch and quit
    // Starts the active plug-in (shows its windows), hangs its menu under
    // the main menu's plug-in item (hidden without a plug-in) and brings
    // lost windows back on screen. Once, at launch.
    void startSkinPlugin();
    // Opens the media-library database: at `path` (which is remembered, even
    // when it can't be opened), else at the remembered path when that file
    // exists, else at the default file (forgetting the remembered path). A
    // library that can't be opened is logged and leaves the library window
    // empty. Once, at launch, after the application's folders exist.
    void openMediaLibrary(std::optional<QString> path);
    // The same choice of file, made now; the file is opened on its first
    // need: just before the library's view first draws (so a library window
    // never draws without its library) or when Add to Library runs. A
    // session that never uses the library never opens it. A file that isn't
    // there yet is made by the first import or new playlist, not by a
    // window that only shows the empty library.
    void openMediaLibraryLater(std::optional<QString> path);
    // Opens the library file chosen by openMediaLibraryLater(); nothing
    // when none waits.
    void openPendingMediaLibrary();
    bool mediaLibraryPending() const { return pendingLibrary_.has_value(); }
    // Which of `paths` (absolute, or http(s) addresses) the player opens:
    // what the engine plays, the playlist formats, skins and folders; the
    // rest "NAME: reason" (OpenableFiles).
    CommandLine::Checked checkFiles(const QStringList& paths) const;
    // Files opened from the command line or dropped on a skinned window:
    // skin archives (decided by the first path) are installed, anything else
    // is queued (appended, or replacing the queue and played).
    void openFiles(const QStringList& paths);
    // Files to add to the end of the queue, whatever the settings say (the
    // command line's --enqueue); skin archives are installed as above.
    void enqueueFiles(const QStringList& paths);

    // ------------------------------------------------ skins
    // Makes the named skin current (none: the built-in images).
    void loadSkin(const std::optional<QString>& name);
    // Installs skin archives into the skins folder and loads the first one
    // installed or installed already (SkinManager::installSkins).
    void installSkins(const QStringList& paths);
    // The alert that names a skin archive that was not installed and why.
    static void showSkinRefused(const QString& path, const QString& reason);
    // Asks, in a modal question that returns at once, whether the installed
    // skin `name` is to be replaced by the different archive at `path`;
    // `answered` gets the answer once it is given (Cancel is the default, and
    // so is closing the question).
    static void askToReplaceSkin(const QString& name, const QString& path, std::function<void(bool)> answered);

    // ------------------------------------------------ updates
    // Looks for a newer release and shows what it found (the menu's Check
    // for Updates).
    void checkForUpdates();
    // At launch: looks for a newer release when a feed is configured and
    // automatic checks are on (off until the user turns them on in the
    // preferences, whose box shows the same); shows only a release found.
    // Returns whether a check started.
    bool checkForUpdatesIfAutomatic();
    UpdateChecker& updateChecker() { return *updateChecker_; }

    // ------------------------------------------------ windows
    // Moves every skinned window that lies on no screen to the nearest
    // screen's visible area.
    void keepWindowsOnScreen();
    // Hides every shown skinned window (the menu's Hide) and remembers them.
    void hideWindows();
    // The desktop asked to reopen the program (a second launch without
    // files, or Raise): shows the windows Hide hid, else asks the plug-in;
    // then the shown windows come to the front and the main window becomes
    // the active one. False without a plug-in.
    bool handleReopen(bool hasVisibleWindows);

    // The desktop's Now Playing (MPRIS) as the controller keeps it.
    MprisService& mpris() { return *mpris_; }

    // The library file used when the user chose none.
    static QString defaultMediaLibraryPath();

    // Watches the library's view while its file waits to be opened.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The unpacked skin, the HTML export and the cover pictures go with the
    // run: their private folders are removed.
    void removeRunFolders();
    void wire();
    // Installs `paths` when the first one is a skin archive; whether it did.
    bool installIfSkins(const QStringList& paths);
    // The file openMediaLibrary() opens for `path` (and what it remembers).
    QString chooseMediaLibraryFile(std::optional<QString> path);
    // A missing file is made now, or else by the library's first store.
    void openMediaLibraryFile(const QString& file, bool makeNow);
    void showUpdateResult(int status, const QString& version, const QString& page, const QString& error);
    void showHiddenWindows();
    // Runs the preferences window modally.
    void showPreferences();

    static const Logger log_;
    // Cleared first thing in the destructor; blocks queued for the main
    // thread and the engine's callbacks check it (the router's too).
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    ConfigManager configManager_;
    std::unique_ptr<AudioEngine> audioEngine_;
    Plugins plugins_;
    std::unique_ptr<PlaylistManager> playlist_;
    Config config_;
    std::unique_ptr<Equalizer> equalizer_;
    std::unique_ptr<CorePlaylistApi> playlistApi_;
    std::unique_ptr<CoreFileApi> fileApi_;
    std::unique_ptr<CoreEqualizerControl> equalizerControl_;
    std::unique_ptr<CoreApi> coreApi_;
    std::unique_ptr<CoreHostCommands> hostCommands_;
    std::unique_ptr<DeferredLibraryView> mediaLibrary_;
    std::unique_ptr<MainMenu> mainMenu_;
    std::unique_ptr<UpdateChecker> updateChecker_;
    std::unique_ptr<MprisService> mpris_;
    std::unique_ptr<NowPlaying> nowPlaying_;
    std::unique_ptr<SessionState> session_;
    std::unique_ptr<EngineEventRouter> engineEvents_;
    bool updateCheckAsked_ = false;
    // Declared last, destroyed first: it owns the skin plug-in, whose
    // windows go before the services they show.
    std::unique_ptr<SkinManager> skins_;

    QList<QPointer<QWidget>> hiddenWindows_;
    // The library file chosen at launch and not opened yet.
    std::optional<QString> pendingLibrary_;
    QPointer<QWidget> watchedLibraryView_;
};

} // namespace kavio
