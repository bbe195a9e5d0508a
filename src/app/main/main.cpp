#include "KavioVersion.h"
#include "app/LaunchArguments.h"
#include "app/MainApp.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const kavio::LaunchArguments launch = kavio::LaunchArguments::parse(arguments, QDir::currentPath());
    if (launch.version) {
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

    kavio::MainApp mainApp;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainApp, &kavio::MainApp::willTerminate);

    kavio::MainApp::LaunchKeys keys;
    keys.shiftAlone = launch.alternateTitle && !launch.chooseLibrary;
    keys.option = launch.chooseLibrary;
    mainApp.willFinishLaunching(keys);
    if (!launch.files.isEmpty())
        mainApp.openFiles(launch.files);
    mainApp.didFinishLaunching();
    return QApplication::exec();
}
