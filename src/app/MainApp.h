// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Plugins.h"
#include "platform/CommandLine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace kavio {

class Logger;

class CrashReporter;
class TrayIcon;

class KavioController;

// The application object's delegate: owns the one controller and turns the
// program's launch, open, reopen, screen and quit events into controller
// operations in a fixed order. The entry point runs, in this order:
// construction, willFinishLaunching, openFiles (when files were given),
// didFinishLaunching, then the event loop; willTerminate runs once when
// the program quits, whichever way (menu, desktop, signal).
//
// Main thread only. Nothing fails outward: failures are logged.
class MainApp : public QObject {
public:
    // The keys held at launch, as the desktop or the command line tell them.
    struct LaunchKeys {
        // Shift and no other modifier (Caps Lock included): the alternate
        // title-bar images.
        bool shiftAlone = false;
        // Alt (Option), other modifiers allowed: choose the media library.
        bool option = false;
    };

    // The user-defaults key set once the first-launch demo track was queued.
    static inline const QString appRunnedEarlyKey = QStringLiteral("appIsRunnedEarly");

    // Builds the controller and everything it owns (reads the settings,
    // makes the skin plug-in of the first of `plugins` that fits the skin,
    // which is not started yet).
    explicit MainApp(Plugins plugins);
    // The same over a controller made by the caller (tests).
    explicit MainApp(std::unique_ptr<KavioController> controller);
    ~MainApp() override;

    KavioController& controller() { return *controller_; }
    bool playlistLoadedOnAppStart() const { return playlistLoadedOnAppStart_; }

    void willFinishLaunching(const LaunchKeys& keys);
    void openFiles(const QStringList& paths);
    // Which of `paths` (absolute, or http(s) addresses) the player opens:
    // what the engine plays, the playlist formats, skins and folders; the
    // rest "NAME: reason". Nothing of what is refused is ever handed on.
    CommandLine::Checked checkFiles(const QStringList& paths);
    // A later launch's command: the transport ones as the desktop's media
    // controls run them; show as a reopen.
    void perform(CommandLine::Command command);
    void didFinishLaunching();
    // A second launch without files: shows hidden windows or asks the
    // plug-in; false without a plug-in.
    bool handleReopen(bool hasVisibleWindows);
    // The screens were added, removed or changed.
    void screenParametersChanged();
    // The quit sequence; runs once.
    void willTerminate();
    // The crash reporter, started at launch only when the user allows
    // anonymous statistics; null otherwise.
    const CrashReporter* crashReporter() const { return crashReporter_.get(); }
    // The tray icon shown while every window is hidden; made after the
    // main window's first frame (or now, when asked for before).
    TrayIcon& trayIcon();

    // Installed on the application object: runs the quit sequence when a
    // quit begins, before the application closes its windows, so the
    // windows are recorded as the user left them.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // How long after launch the tray icon is made at the latest when the
    // main window is shown but never drawn.
    static constexpr int firstFrameTimeoutMs = 2000;
    // How long after the first frame start-up's freed memory is given back.
    static constexpr int startupSettledMs = 10000;

private:
    void watchScreens();
    // Once the main window has drawn its first frame (at once without a
    // shown main window): the tray icon is made.
    void awaitFirstFrame();
    void afterFirstFrame();

    static const Logger log_;
    std::unique_ptr<KavioController> controller_;
    bool playlistLoadedOnAppStart_ = false;
    std::unique_ptr<CrashReporter> crashReporter_;
    std::unique_ptr<TrayIcon> tray_;
    // The main window whose first paint is awaited.
    QPointer<QWidget> firstFrameWindow_;
    bool trimScheduled_ = false; // start-up's freed memory is given back once
};

} // namespace kavio
