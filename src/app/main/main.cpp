#include "KavioVersion.h"
#include "app/MainApp.h"
#include "platform/LaunchModifiers.h"
#include "platform/QuitSignals.h"
#include "platform/SingleInstance.h"
#include "skin/SkinnedWindowRegistry.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    if (argumentsOf(argc, argv).contains(QStringLiteral("--version"))) {
        std::printf("Kavio %s\n", KAVIO_VERSION);
        return 0;
    }

    // The skinned windows place and snap themselves, which a native
    // Wayland session doesn't allow: run them through XWayland.
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kavio"));
    QApplication::setApplicationName(QStringLiteral("Kavio"));
    QApplication::setApplicationVersion(QStringLiteral(KAVIO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kavio"));
    // Closing the last window doesn't end the player.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt has taken its own options (-platform, -style, -qwindowgeometry...)
    // out of argv; what is left is ours, so they are never opened as files.
    const QStringList arguments = argumentsOf(argc, argv);

    // One player per session: a later launch hands its files (or a reopen)
    // to the running one and ends here.
    const QStringList fileArguments = kavio::LaunchModifiers::withoutFlags(arguments);
    kavio::SingleInstance instance;
    if (instance.claim(fileArguments, QDir::currentPath()) == kavio::SingleInstance::Role::Forwarded)
        return 0;
    const kavio::LaunchModifiers keysHeld = kavio::LaunchModifiers::atLaunch(arguments);

    kavio::MainApp mainApp;
    // Every way of quitting (the menu, the desktop's media controls,
    // SIGTERM/SIGINT/SIGHUP) ends the event loop; the state is saved once
    // on the way out.
    kavio::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &kavio::QuitSignals::quitRequested, &app, [] { QCoreApplication::quit(); });
    // A quit closes every window before the event loop ends: the state is
    // saved as the quit begins, while the windows are still as the user left
    // them; aboutToQuit covers a quit that skips the event.
    app.installEventFilter(&mainApp);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainApp, &kavio::MainApp::willTerminate);
    QObject::connect(&instance, &kavio::SingleInstance::filesReceived, &mainApp, &kavio::MainApp::openFiles);
    QObject::connect(&instance, &kavio::SingleInstance::reopenRequested, &mainApp, [&mainApp] {
        const auto windows = kavio::SkinnedWindowRegistry::instance().windows();
        mainApp.handleReopen(std::any_of(windows.begin(), windows.end(), &kavio::SkinnedWindowRegistry::isShown));
    });

    kavio::MainApp::LaunchKeys keys;
    keys.shiftAlone = keysHeld.shiftAlone();
    keys.option = keysHeld.option();
    mainApp.willFinishLaunching(keys);
    const QStringList files = kavio::SingleInstance::normalizeArguments(fileArguments, QDir::currentPath());
    if (!files.isEmpty())
        mainApp.openFiles(files);
    mainApp.didFinishLaunching();
    return QApplication::exec();
}
