// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CoreApi.h"
#include "app/KavioController.h"
#include "app/SessionState.h"
#include "app/MainApp.h"
#include "app/MainMenu.h"
#include "app/TrayIcon.h"
#include "hostapi/SkinPlugin.h"
#include "dialogs/PanelDriver.h"
#include "foundation/FileManager.h"
#include "medialibrary/MLAddToLibraryDialog.h"
#include "medialibrary/MLController.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLSongsPane.h"
#include "medialibrary/MLTracksRepository.h"
#include "settings/ConfigManager.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QAction>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kavio::test {
namespace {

// Checks which media library file the application uses at launch, when it opens it and what it
// remembers afterwards. Each test builds a KavioController, alone or inside a MainApp, with a
// single probe plug-in that records the library view it is handed. A library is either opened at
// once or left pending until its first use, and the tests follow it through hasDatabase,
// mediaLibraryPending and the remembered path in the config. The application folder and the
// QSettings store are shared between controllers, so they are emptied before every test.
QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Every case starts from an empty application folder.
class MediaLibraryLaunchTest : public ::testing::Test {
protected:
    // The tests find and operate dialogs as Qt widgets, which isn't possible with the platform's
    // native ones.
    static void SetUpTestSuite() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void SetUp() override
    {
        // Both stores outlive a test: files in the application folder and values in QSettings
        // would otherwise carry over into the next launch.
        QDir(FileManager::applicationFolder()).removeRecursively();
        QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")).clear();
    }

    // Makes a controller with the probe as its plug-in. The factory lambda keeps a pointer to this
    // fixture, so a controller mustn't outlive the test.
    std::unique_ptr<KavioController> makeController()
    {
        KavioController::Parts parts;
        parts.engine.addonFolder = std::string();
        SkinPluginDescriptor type;
        type.uuid = QStringLiteral("0A1B");
        type.name = QStringLiteral("Library probe");
        type.skinExtension = QStringLiteral("wsz");
        // Notes the library view and returns null, so the controller has to manage without a skin
        // plug-in object.
        type.create = [this](CoreApiService&, Playlist&, MediaLibraryView* library) -> std::unique_ptr<SkinPlugin> {
            handedLibrary = library;
            return nullptr;
        };
        parts.plugins = Plugins({type});
        // The launch tests never claim Now Playing on whatever session bus
        // the test runs under.
        parts.publishNowPlaying = false;
        return std::make_unique<KavioController>(std::move(parts));
    }

    // Not owned. Each controller that calls the probe's factory overwrites it, so it refers to the
    // latest one.
    MediaLibraryView* handedLibrary = nullptr;
};

TEST_F(MediaLibraryLaunchTest, OpensTheChosenTheRememberedOrTheDefaultFile)
{
    const auto dir = makeTempDir("libraries");
    const QString existing = q(dir / "Existing.kmldb");
    {
        // The object exists only to leave a valid file behind; the scope ends its life before a
        // controller opens the same file.
        MLDatabase create(existing);
    }
    const QString garbage = q(dir / "Garbage.kmldb");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of the letter x: a file that exists but isn't a database, unlike the missing
        // one.
        f.write(QByteArray(4096, 'x'));
    }
    // Neither of these two files is made here. One is chosen and has to be created, the other is
    // remembered and has to be given up.
    const QString fresh = q(dir / "Fresh.kmldb");
    const QString missing = q(dir / "Missing.kmldb");

    struct LaunchCase {
        const char* name;
        std::optional<QString> remembered;
        std::optional<QString> chosen;
        bool opens;
        // No value means that the default file is in use, which isn't recorded as a choice.
        std::optional<QString> rememberedAfter;
        QString createdFile; // a file that must exist afterwards
        const char* logged; // an error logged, or null
    };
    // A remembered file that is gone is forgotten and the default one is made instead, but one
    // that can't be read stays remembered, stays on disk and leaves no library open. A chosen file
    // wins over the remembered one and replaces it.
    const std::vector<LaunchCase> cases{
        {"nothing remembered", std::nullopt, std::nullopt, true, std::nullopt,
         KavioController::defaultMediaLibraryPath(), nullptr},
        {"remembered file", existing, std::nullopt, true, existing, existing, nullptr},
        {"remembered file gone", missing, std::nullopt, true, std::nullopt, KavioController::defaultMediaLibraryPath(),
         nullptr},
        {"remembered file unreadable", garbage, std::nullopt, false, garbage, garbage, "Can't open the media library"},
        {"chosen new file", existing, fresh, true, fresh, fresh, nullptr},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the default file made by the first case would still be there and satisfy the
        // existence check of a later one.
        QDir(FileManager::applicationFolder()).removeRecursively();
        auto controller = makeController();
        // Set after construction and before opening, so it takes the place of whatever the
        // controller loaded.
        controller->config().mediaLibrary.path = c.remembered;
        LogCapture capture;
        controller->openMediaLibrary(c.chosen);
        EXPECT_EQ(controller->mediaLibrary().hasDatabase(), c.opens);
        EXPECT_EQ(controller->config().mediaLibrary.path, c.rememberedAfter);
        EXPECT_TRUE(QFile::exists(c.createdFile));
        if (c.logged) {
            EXPECT_TRUE(capture.containsError(c.logged));
        } else {
            EXPECT_FALSE(capture.containsError("media library"));
        }
    }
}

TEST_F(MediaLibraryLaunchTest, ThePluginGetsTheLibraryAndQuitKeepsItsSortSettings)
{
    {
        // Not a first launch: no demo track.
        QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")).setValue(MainApp::appRunnedEarlyKey, true);
        // The application lives in an inner scope, so it is gone before the config is read back
        // below.
        auto app = std::make_unique<MainApp>(makeController());
        app->willFinishLaunching({});
        KavioController& controller = app->controller();
        // The plug-in's view holds the library's content.
        ASSERT_NE(handedLibrary, nullptr);
        EXPECT_TRUE(handedLibrary->view()->isAncestorOf(controller.mediaLibrary().view()));
        // The file is chosen at once and opened on its first need: not
        // after the first frame (without a main window, as soon as the
        // event loop runs), when the tray is looked for.
        EXPECT_FALSE(controller.mediaLibrary().hasDatabase());
        EXPECT_TRUE(controller.mediaLibraryPending());
        app->didFinishLaunching();
        // Calls queued for the event loop run in order: once this one has,
        // so has what follows the first frame.
        bool afterFirstFrame = false;
        QTimer::singleShot(0, [&] { afterFirstFrame = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return afterFirstFrame; }, 10000));
        // The tray was looked for: without one, the close button quits.
        ASSERT_FALSE(controller.config().common.closeOnCloseButtonPressed);
        // The stored setting is false, yet the core API answers true when there is no tray to
        // close to; the setting itself isn't changed.
        EXPECT_EQ(controller.coreApi().closeOnCloseButtonPressed(), !QSystemTrayIcon::isSystemTrayAvailable());
        EXPECT_FALSE(app->trayIcon().isShown()) << "no skinned window is hidden";
        EXPECT_FALSE(controller.mediaLibrary().hasDatabase());
        EXPECT_TRUE(controller.mediaLibraryPending());
        EXPECT_FALSE(QFile::exists(KavioController::defaultMediaLibraryPath()));
        // A first use finds no file: the default one waits for the first
        // store to be made.
        controller.openPendingMediaLibrary();
        // Pending and open are separate states: the wait is over, but there is still no database,
        // only the path where one would be made.
        EXPECT_FALSE(controller.mediaLibraryPending());
        EXPECT_FALSE(controller.mediaLibrary().hasDatabase());
        EXPECT_EQ(controller.mediaLibrary().unmadeDatabasePath(), KavioController::defaultMediaLibraryPath());
        EXPECT_FALSE(QFile::exists(KavioController::defaultMediaLibraryPath()));
        // The sorting is changed while no database is open, so the setting has to be kept without
        // one. False means descending.
        controller.mediaLibrary().songsView()->reloadDataWithSorting(MLSortType::artist, false);
        // Called directly, so the state is written without the application having to quit.
        controller.session().saveState();
    }
    // A new manager reads the config from storage, so the checks see what was saved and not what
    // the controller held in memory.
    ConfigManager manager;
    const Config saved = manager.load();
    EXPECT_EQ(saved.mediaLibrary.sortType, "artist");
    EXPECT_FALSE(saved.mediaLibrary.sortAscending);
    EXPECT_FALSE(saved.mediaLibrary.path.has_value());

    // The next launch reads them back.
    auto controller = makeController();
    // The new controller hasn't opened any library, so the sorting can only come from the saved
    // config.
    EXPECT_EQ(controller->mediaLibrary().sortType(), MLSortType::artist);
    EXPECT_FALSE(controller->mediaLibrary().sortDirectionAscending());
}

TEST_F(MediaLibraryLaunchTest, ALibraryWaitingToOpenOpensBeforeItsViewDrawsOrAddToLibraryRuns)
{
    const auto dir = makeTempDir("later");
    const QString remembered = q(dir / "Remembered.kmldb");
    {
        MLDatabase create(remembered);
    }
    // A first use of a library that is still pending. It returns nothing because the assertions
    // inside need a void function, and a failed one leaves only the lambda.
    struct EarlyUse {
        const char* name;
        std::function<void(KavioController&, MediaLibraryView&)> use;
    };
    const std::vector<EarlyUse> cases{
        // The library's window is shown at launch: nothing else opens the
        // file while the events of its first frame are delivered.
        {"the view draws",
         [](KavioController&, MediaLibraryView& library) {
             QWidget* view = library.view();
             view->resize(400, 300);
             view->show();
             // The wait processes events until the window is exposed, and the opening has to
             // happen during that time.
             ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
         }},
        {"Add to Library",
         [](KavioController& c, MediaLibraryView&) {
             QAction* add = c.mainMenu().action(QStringLiteral("FileTopMenuAddToLibraryItemKey"));
             ASSERT_NE(add, nullptr);
             add->trigger();
         }},
    };
    for (const EarlyUse& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = makeController();
        controller->config().mediaLibrary.path = remembered;
        LogCapture capture;
        // No file is chosen, so the remembered one is to be used, but only its opening is put off.
        controller->openMediaLibraryLater(std::nullopt);
        EXPECT_TRUE(controller->mediaLibraryPending());
        EXPECT_FALSE(controller->mediaLibrary().hasDatabase());
        // Nothing but the use itself opens it.
        ASSERT_NE(handedLibrary, nullptr);
        c.use(*controller, *handedLibrary);
        EXPECT_TRUE(controller->mediaLibrary().hasDatabase());
        EXPECT_FALSE(controller->mediaLibraryPending());
        ASSERT_NE(controller->mediaLibrary().database(), nullptr);
        EXPECT_EQ(controller->config().mediaLibrary.path, remembered);
        EXPECT_FALSE(capture.containsError("media library"));
        // Opened once: a later call changes nothing.
        const auto database = controller->mediaLibrary().database();
        controller->openPendingMediaLibrary();
        // The same pointer as before shows that the database was kept and not closed and opened
        // again.
        EXPECT_EQ(controller->mediaLibrary().database(), database);
        // Add to Library can leave its dialog open; it is closed here so that it doesn't reach
        // into the next case. The drawing case may have none.
        if (QWidget* dialog = controller->mediaLibrary().addToLibraryDialog())
            dialog->close();
        handedLibrary->view()->hide();
    }
}

TEST_F(MediaLibraryLaunchTest, WithAltTheUserPicksTheLibraryAndTheDefaultFileCountsAsNoChoice)
{
    const auto dir = makeTempDir("picked");
    struct PickCase {
        const char* name;
        QString folder;
        const char* typed;
        std::optional<QString> remembered;
    };
    const QString appFolder = FileManager::applicationFolder();
    // The names are typed without an extension, and the first case expects .kmldb to be added. In
    // the second, the folder and name together give the default file, so nothing is remembered.
    const std::vector<PickCase> cases{
        {"new file", q(dir), "Picked", q(dir / "Picked.kmldb")},
        {"the default file", appFolder, "MediaLibrary", std::nullopt},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = std::make_unique<MainApp>(makeController());
        // The fixture removed this folder, and the file dialog needs it to exist before it can be
        // pointed there.
        QDir().mkpath(appFolder);
        int panels = 0;
        // The launch call below blocks in a modal dialog, so the answer has to come from a driver
        // set up beforehand. It finds the button by its label.
        PanelDriver alert([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "Create...")
                    b->click();
        });
        std::unique_ptr<PanelDriver> save;
        // The second panel appears only after the first is answered. This timer ticks inside the
        // dialogs' event loops and sets up the driver for the file dialog once the alert's driver
        // has run.
        QTimer arm;
        arm.setInterval(1);
        QObject::connect(&arm, &QTimer::timeout, [&] {
            // Waits while the alert is unanswered, and never replaces a file driver that already
            // exists.
            if (alert.runs() == 0 || save)
                return;
            arm.stop();
            save = std::make_unique<PanelDriver>([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                ++panels;
                dialog->setDirectory(c.folder);
                chooseFile(dialog, c.folder + "/" + c.typed);
            });
        });
        arm.start();
        // Returns only after both panels have been answered, which is why the results can be
        // checked straight away.
        app->willFinishLaunching({false, true});
        EXPECT_EQ(panels, 1);
        EXPECT_EQ(app->controller().config().mediaLibrary.path, c.remembered);
        // A file picked by the user is opened during launch and isn't left pending.
        EXPECT_TRUE(app->controller().mediaLibrary().hasDatabase());
        // The default file has no remembered path to look up; for that case the open database is
        // the proof.
        if (c.remembered) {
            EXPECT_TRUE(QFile::exists(*c.remembered));
        }
    }
}

} // namespace
} // namespace kavio::test
