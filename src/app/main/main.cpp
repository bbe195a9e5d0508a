// SPDX-License-Identifier: GPL-3.0-or-later
#include "KavioVersion.h"
#include "app/FontConfigWarmUp.h"
#include "app/KavioController.h"
#include "app/MainApp.h"
#include "app/Plugins.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "foundation/AtomicFile.h"
#include "foundation/FileManager.h"
#include "platform/ApplicationIcon.h"
#include "platform/CommandLine.h"
#include "platform/DisplayCheck.h"
#include "platform/FolderLock.h"
#include "platform/LaunchModifiers.h"
#include "platform/QuitSignals.h"
#include "platform/SingleInstance.h"
#include "playback/PlaylistFormats.h"
#include "settings/SettingsLocation.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>

namespace {

void printEach(const QStringList& lines)
{
    for (const QString& line : lines)
        std::fprintf(stderr, "kavio: %s\n", line.toLocal8Bit().constData());
}

// A command line only for the running player: delivered over the session
// bus, never starting a player (and needing no display).
int controlRunningPlayer(int argc, char** argv, const kavio::CommandLine& line, const QStringList& files)
{
    QCoreApplication app(argc, argv);
    kavio::SingleInstance instance;
    const kavio::SingleInstance::Delivery delivery = instance.deliver({files, line.enqueue, line.commands},
                                                                      QDir::currentPath());
    printEach(instance.refusedFiles());
    const QByteArray why = instance.handOverError().toLocal8Bit();
    switch (delivery) {
    case kavio::SingleInstance::Delivery::Taken:
        // What it could open went on; the rest was named above.
        return instance.refusedFiles().isEmpty() ? 0 : 1;
    case kavio::SingleInstance::Delivery::Refused:
        std::fprintf(stderr, "kavio: nothing given can be opened; the running player's queue stays as it was\n");
        return 1;
    case kavio::SingleInstance::Delivery::NotRunning: {
        const QString option = line.enqueue ? QStringLiteral("--enqueue")
                                            : kavio::CommandLine::optionOf(line.commands.first());
        std::fprintf(stderr, "kavio: Kavio isn't running (%s); %s acts on a running player only\n", why.constData(),
                     option.toLocal8Bit().constData());
        return 1;
    }
    case kavio::SingleInstance::Delivery::Unanswered:
        std::fprintf(stderr, "kavio: Kavio is running but doesn't answer (%s)\n", why.constData());
        return 1;
    }
    return 1;
}

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Qt picks its GTK platform theme when asked to, and on the desktops
// built on GTK.
bool gtkThemeMayBeChosen()
{
    const auto named = [](const char* variable, std::initializer_list<const char*> words) {
        const QByteArray value = QByteArray(std::getenv(variable)).toUpper();
        return std::any_of(words.begin(), words.end(), [&](const char* w) { return value.contains(w); });
    };
    return named("QT_QPA_PLATFORMTHEME", {"GTK"}) ||
           named("XDG_CURRENT_DESKTOP", {"GNOME", "CINNAMON", "UNITY", "MATE", "XFCE", "LXDE", "BUDGIE", "PANTHEON"}) ||
           named("DESKTOP_SESSION", {"GNOME"}) || std::getenv("GNOME_DESKTOP_SESSION_ID");
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before anything else: --help and --version
    // need no display and never reach a running player, and a wrong option
    // is an error here rather than a file name there.
    const kavio::CommandLine line = kavio::CommandLine::parse(argumentsOf(argc, argv));
    switch (line.action) {
    case kavio::CommandLine::Action::help:
        std::fputs(kavio::CommandLine::usageText(kavio::PlaylistFormats::extensions()).toLocal8Bit().constData(),
                   stdout);
        return 0;
    case kavio::CommandLine::Action::version:
        std::fputs(kavio::CommandLine::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case kavio::CommandLine::Action::invalid:
        std::fprintf(stderr, "kavio: %s\n%s", line.error.toLocal8Bit().constData(),
                     kavio::CommandLine::usageText(kavio::PlaylistFormats::extensions()).toLocal8Bit().constData());
        return 2;
    case kavio::CommandLine::Action::run:
        break;
    }
    // Only what exists (or is a web address) goes on; a list that named
    // something but has nothing left must not reach the running player as
    // "no files", which reopens it, nor start one that shows nothing asked.
    const kavio::CommandLine::Checked checked = kavio::CommandLine::check(line.files, QDir::currentPath());
    printEach(checked.refused);
    if (!line.files.isEmpty() && checked.openable.isEmpty())
        return 1;
    if (line.forRunningPlayer())
        return controlRunningPlayer(argc, argv, line, checked.openable);
    // The skinned windows place and snap themselves, which a native
    // Wayland session doesn't allow: run them through XWayland.
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Without a display Qt would abort with advice about reinstalling.
    if (const QString problem = kavio::DisplayCheck::problem(argumentsOf(argc, argv)); !problem.isEmpty()) {
        std::fprintf(stderr, "kavio: %s\n", kavio::DisplayCheck::explanation(problem).toLocal8Bit().constData());
        return 1;
    }
    // The skinned windows repaint small rectangles many times a second (the
    // analyser, the time digits). Through X shared memory every such paint
    // first waits for the server to be done with the last one, a round trip
    // and three thread wake-ups per frame; sent inline, the few kilobytes
    // cost less. Unless the user chose otherwise.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    // Qt's own poll loop costs less per display tick than glib's; a GTK
    // platform theme's dialogs need glib's, so not where one may be chosen.
    // Unless the user chose a loop.
    if (!gtkThemeMayBeChosen())
        setenv("QT_NO_GLIB", "1", 0);

    // The font configuration is read while the application object below
    // connects to the display and loads its plug-ins, not after it. It reads
    // the environment on its thread, so the environment is complete before
    // it starts: a setenv beside a getenv can free what the reader holds.
    kavio::FontConfigWarmUp fonts;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kavio"));
    QApplication::setApplicationName(QStringLiteral("Kavio"));
    QApplication::setApplicationVersion(QStringLiteral(KAVIO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kavio"));
    // Every window (and the tray) carries the program's icon.
    QApplication::setWindowIcon(kavio::ApplicationIcon::icon());
    // Closing the last window doesn't end the player.
    QApplication::setQuitOnLastWindowClosed(false);

    // One player per session: a later launch hands its files (or a reopen)
    // to the running one and ends here. One whose player doesn't answer
    // ends too: two players on the same folders would overwrite each
    // other's settings and queue.
    kavio::SingleInstance instance;
    switch (instance.claim(checked.openable, QDir::currentPath())) {
    case kavio::SingleInstance::Role::Forwarded:
        // What it could open went on; the rest is named, and the status
        // says not all of it was taken.
        printEach(instance.refusedFiles());
        return instance.refusedFiles().isEmpty() ? 0 : 1;
    case kavio::SingleInstance::Role::Refused:
        printEach(instance.refusedFiles());
        std::fprintf(stderr, "kavio: nothing given can be opened; the running player's queue stays as it was\n");
        return 1;
    case kavio::SingleInstance::Role::Unanswered:
        std::fprintf(stderr, "kavio: Kavio is already running but doesn't answer (%s); not starting a second one\n",
                     instance.handOverError().toLocal8Bit().constData());
        return 1;
    case kavio::SingleInstance::Role::Primary:
    case kavio::SingleInstance::Role::Standalone:
        break;
    }
    // The bus keeps one player per session; the lock keeps one per data
    // folder, also without a bus or across sessions sharing a home. A
    // player still quitting is waited for a moment.
    const QString dataFolder = kavio::FileManager::applicationFolder();
    kavio::FolderLock dataLock(dataFolder);
    if (!kavio::SettingsLocation::ensureFolder(dataFolder) || !dataLock.acquire(3000)) {
        if (dataLock.heldElsewhere())
            std::fprintf(stderr,
                         "kavio: another Kavio uses %s and can't be handed the files (no session bus in "
                         "common); not starting a second one\n",
                         dataFolder.toLocal8Bit().constData());
        else
            std::fprintf(stderr, "kavio: can't lock the data folder %s (%s); not starting\n",
                         dataFolder.toLocal8Bit().constData(),
                         (dataLock.error().isEmpty() ? QStringLiteral("it can't be made") : dataLock.error())
                             .toLocal8Bit()
                             .constData());
        return 1;
    }
    // Only this process saves there now: what a killed save left goes.
    kavio::AtomicFile::removeLeftovers(dataFolder);
    kavio::AtomicFile::removeLeftovers(kavio::SettingsLocation::folder());
    fonts.join();
    QStringList flags;
    if (line.alternateTitle)
        flags << kavio::LaunchModifiers::alternateTitleFlag;
    if (line.chooseLibrary)
        flags << kavio::LaunchModifiers::chooseLibraryFlag;
    const kavio::LaunchModifiers keysHeld = kavio::LaunchModifiers::atLaunch(flags);
    // The skin plug-in types built into the program, in priority order.
    kavio::MainApp mainApp(kavio::Plugins({kavio::ClassicSkinPlugin::descriptor()}));
    // What is given is checked as the running player checks what a later
    // launch hands it: nothing it can't open reaches the queue, and a launch
    // that can open none of it ends here.
    QStringList files = kavio::SingleInstance::normalizeArguments(checked.openable, QDir::currentPath());
    if (!files.isEmpty()) {
        const kavio::CommandLine::Checked opened = mainApp.checkFiles(files);
        printEach(opened.refused);
        if (opened.openable.isEmpty())
            return 1;
        files = opened.openable;
    }
    instance.setFileCheck([&mainApp](const QStringList& paths) { return mainApp.checkFiles(paths); });
    // Every way of quitting (the menu, the desktop's media controls,
    // SIGTERM/SIGINT/SIGHUP) ends the event loop; the state is saved once
    // on the way out.
    // Qt quits only a running event loop: a signal read before it runs (by
    // the loop of a dialog the start-up waits on) would be lost and the
    // player would outlive it. Such a quit dismisses those dialogs and is
    // made as soon as the event loop runs.
    kavio::QuitSignals quitSignals;
    bool eventLoopRunning = false;
    bool quitPending = false;
    QObject::connect(&quitSignals, &kavio::QuitSignals::quitRequested, &app, [&eventLoopRunning, &quitPending] {
        if (eventLoopRunning) {
            QCoreApplication::quit();
            return;
        }
        quitPending = true;
        for (int dismissed = 0; dismissed < 16; ++dismissed) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->hide();
        }
    });
    // A quit closes every window before the event loop ends: the state is
    // saved as the quit begins, while the windows are still as the user left
    // them; aboutToQuit covers a quit that skips the event.
    app.installEventFilter(&mainApp);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainApp, &kavio::MainApp::willTerminate);
    QObject::connect(&instance, &kavio::SingleInstance::filesReceived, &mainApp, &kavio::MainApp::openFiles);
    QObject::connect(&instance, &kavio::SingleInstance::filesEnqueued, &mainApp,
                     [&mainApp](const QStringList& paths) { mainApp.controller().enqueueFiles(paths); });
    QObject::connect(&instance, &kavio::SingleInstance::commandReceived, &mainApp, &kavio::MainApp::perform);
    QObject::connect(&instance, &kavio::SingleInstance::reopenRequested, &mainApp,
                     [&mainApp] { mainApp.perform(kavio::CommandLine::Command::show); });

    kavio::MainApp::LaunchKeys keys;
    keys.shiftAlone = keysHeld.shiftAlone();
    keys.option = keysHeld.option();
    mainApp.willFinishLaunching(keys);
    if (!files.isEmpty())
        mainApp.openFiles(files);
    mainApp.didFinishLaunching();
    // Posted last, so only the event loop itself runs it.
    QTimer::singleShot(0, &app, [&eventLoopRunning, &quitPending] {
        eventLoopRunning = true;
        if (quitPending)
            QCoreApplication::quit();
    });
    return QApplication::exec();
}
