// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KavioController.h"

#include "app/CoreApi.h"
#include "app/EngineEventRouter.h"
#include "app/MainApp.h"
#include "app/MainMenu.h"
#include "hostapi/SkinPlugin.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/Window.h"
#include "dialogs/PanelDriver.h"
#include "dialogs/PreferencesPanel.h"
#include "fixtures/skinpeek/ZipWriter.h"
#include "fixtures/skins/FixtureSkin.h"
#include "HostTestKit.h"
#include "foundation/DemoTrack.h"
#include "foundation/FileManager.h"
#include "playback/Equalizer.h"
#include "platform/AutomaticUpdateChecks.h"
#include "platform/CrashReporter.h"
#include "platform/MprisService.h"
#include "platform/StringTable.h"
#include "platform/UpdateChecker.h"
#include "playback/OpenableTypes.h"
#include "playback/PlaylistFormats.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistManager.h"
#include "playback/PlaylistTitleFormat.h"
#include "settings/SettingsLocation.h"
#include "skin/SkinnedWindowRegistry.h"
#include "platform/LocalHttpsServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QUrl>
#include <QTest>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace kavio::test {
namespace {

// A skin plug-in that records what the host asks of it.
class RecordingPlugin : public SkinPlugin {
public:
    // Holds the fixture's call list by reference and doesn't own it. The list therefore outlives
    // the plug-in, and when one plug-in replaces another both write into the same list, in the
    // order the host made the calls. The fixture must live longer than any controller it made.
    explicit RecordingPlugin(std::vector<std::string>& calls)
        : calls_(calls)
        , menu_(QStringLiteral("Windows"))
    {
    }
    QString name() const override { return QStringLiteral("Recording"); }
    QString uuid() const override { return QStringLiteral("0A1B"); }
    QString skinExtension() const override { return QStringLiteral("wsz"); }
    QMenu* menu() override { return &menu_; }
    // Answers with a public flag that a test can flip, in place of real window focus. The
    // offscreen tests have no playlist window to focus, so this is how they say whether playlist
    // commands may act.
    bool isPlaylistWindowKey() const override { return playlistKey; }
    std::optional<QString> equalizer() const override { return std::nullopt; }
    void setEqualizer(std::optional<QString>) override { }
    void reloadSkin() override { calls_.push_back("reloadSkin"); }
    void start() override { calls_.push_back("start"); }
    void saveConfig() override { calls_.push_back("saveConfig"); }
    void updateAll() override { calls_.push_back("updateAll"); }
    // Returns true whatever the flag passed in, so a reopen that reaches the plug-in counts as
    // handled. The tests that compare the result of the application's handleReopen with the
    // presence of a plug-in rest on this constant answer.
    bool handleReopen(bool) override
    {
        calls_.push_back("handleReopen");
        return true;
    }
    void updateTitle() override { calls_.push_back("updateTitle"); }
    void scrollToActiveItem(std::optional<int>) override { calls_.push_back("scrollToActiveItem"); }
    void playbackStateChanged() override { calls_.push_back("playbackStateChanged"); }
    // Neither moves a window nor records the call. A test of bringing windows back on screen needs
    // the classic plug-in instead, because with this one nothing would happen.
    void keepWindowsOnScreen() override { }

    // True at the start, so playlist commands are let through unless a case sets it to false on
    // the running plug-in.
    bool playlistKey = true;

private:
    std::vector<std::string>& calls_;
    // Owned by value, so the menu dies with the plug-in. A pointer got from menu() is good only
    // while this object lives, which matters when a test switches plug-ins and then compares the
    // hung menu with the new plug-in's.
    QMenu menu_;
};

// A plain skinned window of the test's size.
class PlainWindow : public Window {
public:
    QString windowIdentifier() const override { return QStringLiteral("plain"); }
    SkinWidget* makeMainView() override { return new SkinWidget; }
    // No shade view: this window has just its main view, which is enough for tests that look at
    // the frame alone.
    SkinWidget* makeShadeView() override { return nullptr; }
};

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

std::filesystem::path toneFile(double seconds, double frequency) { return monoTone(seconds, frequency); }

// Reads the whole file byte for byte. A file that can't be opened gives an empty string and no
// error, so a caller that parses the result while the program may not have written it yet has to
// allow for empty input.
std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every case starts from an empty application folder and no user defaults.
class ControllerTest : public ::testing::Test {
protected:
    // Puts the state that outlives a case back to nothing: files, stored defaults and the
    // process-wide window registry. With the defaults cleared, the first-launch key is missing
    // too, so a case that doesn't want the demo track must set MainApp::appRunnedEarlyKey before
    // it launches.
    void SetUp() override
    {
        // Takes the saved queue and everything else in the data folder with it. The folder itself
        // is gone afterwards, which is why cases that plant files there create it again with
        // mkpath first.
        QDir(FileManager::applicationFolder()).removeRecursively();
        // The settings folder is not removed whole; just the files that the program moves there
        // are deleted, by the names the program itself gives.
        for (const QString& name : SettingsLocation::movedFileNames())
            QDir(SettingsLocation::folder()).remove(name);
        userDefaults().clear();
        SkinnedWindowRegistry::instance().clear();
    }
    // The registry is one object for the whole process, and several cases add windows that live on
    // their own stack. Emptying it here keeps those entries from being met by the next case.
    void TearDown() override { SkinnedWindowRegistry::instance().clear(); }

    // One settings object for the whole run, opened under the program's own names, so that a value
    // set here is what the program reads at launch and a value the program stores can be checked
    // here.
    static QSettings& userDefaults()
    {
        static QSettings settings(QStringLiteral("Kavio"), QStringLiteral("Kavio"));
        return settings;
    }
    // Two folders are in play: this helper names files in the data folder, such as playlist.m3u,
    // and the next one names files in the settings folder, such as config and equalizer. Mixing
    // them up makes a check look at a file that was not written.
    static QString appFile(const char* name) { return QDir(FileManager::applicationFolder()).filePath(name); }
    static QString settingsFile(const char* name) { return QDir(SettingsLocation::folder()).filePath(name); }

    // Builds a controller without launching it. With no plug-in asked for, the list of types stays
    // empty and the controller ends up with no skin plug-in at all, which several cases test on
    // purpose.
    std::unique_ptr<KavioController> makeController(bool withPlugin = false)
    {
        KavioController::Parts parts;
        parts.engine.addonFolder = std::string();
        std::vector<SkinPluginDescriptor> types;
        if (withPlugin) {
            SkinPluginDescriptor type;
            type.uuid = QStringLiteral("0A1B");
            type.name = QStringLiteral("Recording");
            type.skinExtension = QStringLiteral("wsz");
            // Runs each time the host makes a plug-in, not once per controller. It overwrites
            // lastPlugin, so after a switch that pointer means the newest plug-in. The fixture is
            // captured by pointer and has to be alive for as long as the controller can still
            // create one.
            type.create = [this](CoreApiService&, Playlist&, MediaLibraryView*) {
                auto plugin = std::make_unique<RecordingPlugin>(calls);
                lastPlugin = plugin.get();
                return plugin;
            };
            types.push_back(type);
        }
        parts.plugins = Plugins(std::move(types));
        // Tests read the media controls' state straight from the controller's mpris() object, so
        // nothing has to be announced to the desktop for them.
        parts.publishNowPlaying = false;
        return std::make_unique<KavioController>(std::move(parts));
    }

    // A launch as the entry point runs it, with the files the command line gave.
    std::unique_ptr<MainApp> launch(const QStringList& files = {}, bool withPlugin = false)
    {
        return launchWith(makeController(withPlugin), files);
    }
    // The same with the program's own skin plug-in and its windows.
    std::unique_ptr<MainApp> launchWithTheClassicSkin()
    {
        KavioController::Parts parts;
        parts.engine.addonFolder = std::string();
        parts.publishNowPlaying = false;
        parts.plugins = Plugins({ClassicSkinPlugin::descriptor()});
        return launchWith(std::make_unique<KavioController>(std::move(parts)), {});
    }
    // Follows the order of a real start: willFinishLaunching, then the files, then
    // didFinishLaunching. Files handed over before the last step count as part of the launch,
    // which is how they take the place of the demo track and of the restored queue. The two waits
    // after it let a test check the results at once.
    std::unique_ptr<MainApp> launchWith(std::unique_ptr<KavioController> controller, const QStringList& files)
    {
        auto app = std::make_unique<MainApp>(std::move(controller));
        app->willFinishLaunching({});
        if (!files.isEmpty())
            app->openFiles(files);
        app->didFinishLaunching();
        // Starting playback is done by a worker, so the playback state can be checked only after
        // the worker has finished with the request that the launch made.
        app->controller().coreApi().waitForPlayWorker();
        // An empty job run in step with the play queue: when it returns, the changes queued before
        // it are done. It does not turn the main event loop, so tests that depend on notices sent
        // to the main thread still process events themselves.
        app->controller().playlist().queue().sync([] {});
        return app;
    }

    // An M3U in `dir` of `total` entries, the line of each made by `line`;
    // empty when it couldn't be written.
    static QString bigList(const std::filesystem::path& dir, int total, const std::function<QByteArray(int)>& line)
    {
        // The header line makes it an extended M3U. Each entry gets one newline here, so the
        // callback must return its line without one.
        QByteArray text = "#EXTM3U\n";
        for (int i = 0; i < total; ++i)
            text += line(i) + "\n";
        const QString path = q(dir / "big.m3u");
        QFile file(path);
        // A short write counts as a failure as well as a failed open. Without that check a full
        // disk would give a list with fewer entries, and the tests would blame the loader for the
        // difference.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return path;
    }

    // Gives the paths in queue order, so comparing it with a list checks the entries, their number
    // and their order in one step.
    static QStringList queuePaths(KavioController& c)
    {
        QStringList paths;
        for (int i = 0; i < c.playlist().count(); ++i)
            paths << c.playlist().item(i)->path;
        return paths;
    }

    // Keeps growing through the whole case, over several plug-ins and launches. Tests clear it
    // right before the action they look at, so that calls from the launch don't count.
    std::vector<std::string> calls;
    // Not owned. It is set when a plug-in is made and not reset when that plug-in goes, so use it
    // only while the application that made it is running.
    RecordingPlugin* lastPlugin = nullptr;
};

TEST_F(ControllerTest, FirstLaunchPlaysTheDemoTrackOnceThenRestoresTheQueue)
{
    // The path is asked of the program and not spelled out, so the check holds wherever the build
    // put the track. An empty path would make the later comparisons meaningless, hence the
    // assertion before the launch.
    const QString demo = DemoTrack::path();
    ASSERT_FALSE(demo.isEmpty()) << "the build makes the demo track";
    {
        auto app = launch();
        KavioController& c = app->controller();
        EXPECT_EQ(queuePaths(c), QStringList{demo});
        EXPECT_EQ(c.playlist().activeIndex(), 0);
        EXPECT_EQ(c.coreApi().playbackState().kind, State::Kind::playing);
        EXPECT_TRUE(userDefaults().value(MainApp::appRunnedEarlyKey).toBool());
        // The quit is what writes the queue to disk. Leaving the block then destroys the first
        // application, so the second launch shares nothing with it but the files and the stored
        // defaults.
        app->willTerminate();
    }
    auto app = launch();
    KavioController& c = app->controller();
    EXPECT_EQ(queuePaths(c), QStringList{demo}) << "restored from the last run, not added again";
    EXPECT_EQ(c.coreApi().playbackState().kind, State::Kind::stopped) << "a restored queue does not play";
}

TEST_F(ControllerTest, FirstLaunchOnlyQueuesTheDemoWhenFilesAreEnqueued)
{
    {
        // The setting has to be in the file before the launch, since the launch decides between
        // playing and only queuing the demo. The folder is created first because a clean start may
        // not have it.
        Config config;
        config.common.enqueueFilesOnDoubleClick = true;
        QDir().mkpath(SettingsLocation::folder());
        ASSERT_TRUE(ConfigManager().save(config));
    }
    auto app = launch();
    EXPECT_EQ(queuePaths(app->controller()), QStringList{DemoTrack::path()});
    EXPECT_EQ(app->controller().coreApi().playbackState().kind, State::Kind::stopped);
    EXPECT_TRUE(userDefaults().value(MainApp::appRunnedEarlyKey).toBool());
}

TEST_F(ControllerTest, FilesOpenedAtLaunchFormTheQueueAndKeepTheDemoForLater)
{
    // Two files, so the check also covers their order. The tone in the saved queue has another
    // frequency and is therefore another file: were the old queue restored or merged, its path
    // would show in the comparison.
    const QStringList files{q(toneFile(30, 440)), q(toneFile(30, 660))};
    // A queue of the last run that must not come back.
    QDir().mkpath(FileManager::applicationFolder());
    {
        QFile m3u(appFile("playlist.m3u"));
        ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
        m3u.write(q(toneFile(5, 880)).toUtf8() + "\n");
    }
    auto app = launch(files);
    EXPECT_EQ(queuePaths(app->controller()), files);
    EXPECT_EQ(app->controller().playlist().activeIndex(), 0);
    EXPECT_TRUE(app->playlistLoadedOnAppStart());
    EXPECT_FALSE(userDefaults().value(MainApp::appRunnedEarlyKey, false).toBool())
        << "a later plain launch still gets the demo";
}

TEST_F(ControllerTest, TheQueueOfAFirstLaunchWithFilesComesBackInsteadOfTheDemo)
{
    // The launch with files leaves the first-launch key unset, so the second launch below still
    // counts as a first one. Only the saved queue keeps the demo away there, and that is the rule
    // this case holds.
    const QStringList files{q(toneFile(30, 440)), q(toneFile(30, 660))};
    {
        auto app = launch(files);
        app->willTerminate();
    }
    // The next plain launch is the first without files, but the queue the
    // user had is restored; the demo doesn't replace it.
    auto app = launch();
    EXPECT_EQ(queuePaths(app->controller()), files);
    EXPECT_EQ(app->controller().playlist().activeIndex(), 0);
}

TEST_F(ControllerTest, AQuitWhileTagResultsStillLandSavesTheWholeQueue)
{
    // Entries naming files that don't exist: their reads fail at once and
    // their results land batch by batch, on the queue's threads, during the
    // quit and maybe the teardown after it (which the sanitised build
    // watches).
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    // Large enough that results are still outstanding when the count is complete. On a small list
    // the reads could be over before the quit, and the case would no longer test an overlap.
    constexpr int total = 40000;
    const QString list = bigList(makeTempDir("landing"), total,
                                 [](int i) { return "/nowhere/track " + QByteArray::number(i) + ".mp3"; });
    ASSERT_FALSE(list.isEmpty());
    {
        auto app = launch();
        PlaylistManager& queue = app->controller().playlist();
        queue.add({list});
        // Turns the event loop while it waits, for a minute at most. A plain blocking wait would
        // hold up whatever the queue hands to the main thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return queue.count() == total; }, 60000));
        // A guard on the test's own premise: with no reads pending the quit would meet an idle
        // queue, and the checks below would pass without having tested anything.
        ASSERT_GT(queue.pendingTagReads(), 0) << "the results are still landing";
        app->willTerminate();
    }
    const std::string m3u = readFile(appFile("playlist.m3u"));
    // The first and the last entry stand for the whole list. The newline after the first keeps the
    // match to a full line; the last, track 39999, is looked for without one, so the check doesn't
    // depend on how the file ends.
    EXPECT_NE(m3u.find("/nowhere/track 0.mp3\n"), std::string::npos);
    EXPECT_NE(m3u.find("/nowhere/track " + std::to_string(total - 1) + ".mp3"), std::string::npos);
}

TEST_F(ControllerTest, QuitSavesQueueActiveEntrySettingsAndPresetsAndTheNextLaunchRestoresThem)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    const QStringList files{q(toneFile(2, 440)), q(toneFile(2, 550)), q(toneFile(2, 660))};
    {
        auto app = launch();
        KavioController& c = app->controller();
        c.playlist().add(files);
        // Indexes count from 0, so this is the third file. It is not the value a fresh queue would
        // pick by itself, which makes a lost index visible after the restart.
        c.playlist().setActiveIndex(2);
        c.coreApi().setVolume(77);
        c.coreApi().setEqualizerEnabled(true);
        // Eleven values, with different ones at both ends, so that a list that comes back
        // reversed, shifted or cut doesn't compare equal.
        c.equalizer().setCurrent({10, 20, 30, 31, 31, 31, 31, 31, 31, 31, 40});
        app->willTerminate();
        app->willTerminate(); // a second quit path changes nothing
    }
    const std::string m3u = readFile(appFile("playlist.m3u"));
    for (const QString& f : files)
        EXPECT_NE(m3u.find(f.toStdString()), std::string::npos) << "absolute path of " << f.toStdString();
    // The file is read directly before the next launch. That tells a value that was saved wrongly
    // from one that was saved well and then lost on the way back in.
    const auto config = nlohmann::json::parse(readFile(settingsFile("config")));
    EXPECT_EQ(config["common"]["playlistActiveItem"], 2);
    EXPECT_EQ(config["sound"]["volume"], 77);
    EXPECT_EQ(config["sound"]["equalizerEnable"], true);
    EXPECT_TRUE(QFile::exists(settingsFile("equalizer")));

    auto app = launch();
    KavioController& c = app->controller();
    EXPECT_EQ(queuePaths(c), files);
    EXPECT_EQ(c.playlist().activeIndex(), 2);
    // Asked of the engine, not of the config: the stored value must have been applied to the thing
    // that makes the sound, not merely loaded.
    EXPECT_EQ(c.audioEngine().volume(), 77);
    EXPECT_TRUE(c.audioEngine().equalizerEnabled());
    EXPECT_EQ(c.equalizer().current(), (std::vector<int>{10, 20, 30, 31, 31, 31, 31, 31, 31, 31, 40}));
}

// A setting changed while the player runs reaches the settings file by
// itself, with no quit; so does the next change after that save.
TEST_F(ControllerTest, SettingsChangedWhileRunningAreSavedWithoutAQuit)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    KavioController& c = app->controller();
    // Polled while the program may be about to write the file, so no state of the file is an error
    // here. Parsing runs with exceptions off, and a file that is absent, incomplete or lacks a
    // whole-number volume gives nothing, which compares unequal to any volume and lets the wait go
    // on.
    const auto savedVolume = [&]() -> std::optional<int> {
        const auto config = nlohmann::json::parse(readFile(settingsFile("config")), nullptr, false);
        if (!config.is_object() || !config.contains("sound") || !config["sound"].contains("volume") ||
            !config["sound"]["volume"].is_number_integer())
            return std::nullopt;
        return config["sound"]["volume"].get<int>();
    };
    // The two rounds use different volumes, so the value left by the first save can't satisfy the
    // second wait.
    for (const int volume : {61, 42}) {
        c.coreApi().setVolume(volume);
        // The deadline only guards against a hang: the save comes a few seconds on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return savedVolume() == volume; }, 60000)) << "volume " << volume;
    }
    app->willTerminate();
}

TEST_F(ControllerTest, QuitDuringALargeFillSavesAReadableQueueOfTheEntriesThatAreIn)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    constexpr int total = 300000;
    const QString list = bigList(makeTempDir("bigfill"), total, [](int i) {
        // Folder and number are both derived from the index, so an entry can be checked on its
        // own: entry 45 is disc 5, track 45, as 45 % 40 is 5.
        return "/nowhere/disc " + QByteArray::number(i % 40) + "/track " + QByteArray::number(i) + ".mp3";
    });
    ASSERT_FALSE(list.isEmpty());
    int seen = 0;
    {
        auto app = launch();
        KavioController& c = app->controller();
        c.playlist().add({list});
        // The main loop keeps turning while the fill runs; the quit comes
        // once entries show.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.playlist().summary().count > 0; }, 60000));
        // Taken before the quit, so it is a lower bound: the fill may add more entries between
        // this line and the save. That is why the saved number is checked against a range from
        // this count to the total, not against one value.
        seen = c.playlist().summary().count;
        app->willTerminate();
    }
    const std::vector<PlaylistItem> saved = PlaylistM3U().read(appFile("playlist.m3u"));
    // The wait above ended with a count over 0, so this also makes sure that the saved list isn't
    // empty. The check after it takes the size minus 1 as an index, which would wrap round for an
    // empty list.
    ASSERT_GE(static_cast<int>(saved.size()), seen) << "every entry that was in is saved";
    ASSERT_LE(static_cast<int>(saved.size()), total);
    // First, middle and last. With 1000 entries saved these are 0, 500 and 999, expected as disc
    // 0, disc 20 and disc 39. Any entry dropped or swapped before one of these positions shifts
    // the number found there.
    for (size_t i : {size_t(0), saved.size() / 2, saved.size() - 1})
        EXPECT_EQ(saved[i].path, QStringLiteral("/nowhere/disc %1/track %2.mp3").arg(i % 40).arg(i))
            << "the list's own entries, in order";

    auto app = launch();
    EXPECT_EQ(app->controller().playlist().count(), static_cast<int>(saved.size())) << "and they come back";
}

TEST_F(ControllerTest, AnEmptyQueueIsSavedAsEmptyWithNoActiveEntry)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    {
        auto app = launch();
        app->willTerminate();
    }
    // An empty queue still writes its file. Without it, a queue from an earlier run could stay on
    // disk and come back after the user had emptied it.
    EXPECT_TRUE(QFile::exists(appFile("playlist.m3u")));
    const auto config = nlohmann::json::parse(readFile(settingsFile("config")));
    // With no active entry the key is left out altogether, and not stored as some special index
    // that a later launch would have to know about.
    EXPECT_FALSE(config["common"].contains("playlistActiveItem"));
    auto app = launch();
    EXPECT_EQ(app->controller().playlist().count(), 0);
}

// Shuffle and repeat on the real windows, menu and media controls:
// whichever switches them, the other two show it at once; they are kept at
// quit and come back with the next launch.
TEST_F(ControllerTest, ShuffleAndRepeatAgreeEverywhereAndOutliveAQuit)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    // Three rounds and not one, because handling an event can post another: a change may go from
    // the queue to the main thread and from there to a window before the button is redrawn.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    // What each of the three shows: the SHUFFLE and REPEAT buttons, the
    // Play menu's check marks (as it shows them when opened), MPRIS.
    struct Shown {
        bool button, menu, mpris;
        // Member by member, so a single comparison fails as soon as one of the three places
        // disagrees with the others.
        bool operator==(const Shown&) const = default;
    };
    // Collects the state from the three places for either switch: shuffle when the flag is true,
    // repeat when it is false. Each place is read by itself and not worked out from the queue, so
    // one that missed a change shows up.
    const auto shown = [&](KavioController& c, bool shuffle) {
        auto* plugin = dynamic_cast<ClassicSkinPlugin*>(c.skinPlugin());
        auto* view = plugin ? qobject_cast<PlayerNormalView*>(plugin->mainWindow()->contentView()) : nullptr;
        EXPECT_NE(view, nullptr);
        QAction* item = c.mainMenu().action(shuffle ? QStringLiteral("ShuffleTitleTopMenuItemKey")
                                                    : QStringLiteral("RepeatTitleTopMenuItemKey"));
        // The check mark is brought up to date when the menu is about to open. Sending the signal
        // by hand does this without showing a menu, and the matching aboutToHide after the read
        // leaves the menu as if it had been closed again.
        emit c.mainMenu().playMenu()->aboutToShow();
        const bool checked = item->isChecked();
        emit c.mainMenu().playMenu()->aboutToHide();
        // A missing view has already been reported by the expectation above; here it counts as an
        // unlit button, so the comparison fails instead of the test reading through a null
        // pointer.
        return Shown{view && (shuffle ? view->shuffleButton : view->repeatButton)->isOn(), checked,
                     shuffle ? c.mpris().shuffle() : c.mpris().repeat()};
    };
    const Shown on{true, true, true}, off{false, false, false};
    {
        auto app = launchWithTheClassicSkin();
        KavioController& c = app->controller();
        settle();
        ASSERT_NE(dynamic_cast<ClassicSkinPlugin*>(c.skinPlugin()), nullptr);
        EXPECT_EQ(shown(c, true), off);

        // Set over MPRIS: the button lights.
        c.mpris().commands().setShuffle(true);
        settle();
        EXPECT_TRUE(c.playlist().shuffle());
        EXPECT_EQ(shown(c, true), on);
        // The button switches it off again: MPRIS and the menu follow.
        auto* view = qobject_cast<PlayerNormalView*>(
            dynamic_cast<ClassicSkinPlugin*>(c.skinPlugin())->mainWindow()->contentView());
        // A real click in the button's top left corner area, so the whole way from the mouse to
        // the queue is tested, where calling the queue's setter would skip the button.
        QTest::mouseClick(view->shuffleButton, Qt::LeftButton, {}, QPoint(2, 2));
        settle();
        EXPECT_FALSE(c.playlist().shuffle());
        EXPECT_EQ(shown(c, true), off);
        // The menu switches repeat on; MPRIS sets shuffle again.
        c.mainMenu().action(QStringLiteral("RepeatTitleTopMenuItemKey"))->trigger();
        settle();
        EXPECT_EQ(shown(c, false), on);
        c.mpris().commands().setShuffle(true);
        settle();
        EXPECT_EQ(shown(c, true), on);
        app->willTerminate();
    }
    const auto config = nlohmann::json::parse(readFile(settingsFile("config")));
    EXPECT_EQ(config["common"]["shuffleEnabled"], true);
    EXPECT_EQ(config["common"]["repeatingEnabled"], true);

    {
        auto app = launchWithTheClassicSkin();
        KavioController& c = app->controller();
        settle();
        // The queue's own flags are checked before the windows, so a failure tells whether the
        // setting was not restored or was restored and not shown.
        EXPECT_TRUE(c.playlist().shuffle());
        EXPECT_TRUE(c.playlist().repeating());
        EXPECT_EQ(shown(c, true), on) << "shuffle comes back lit everywhere";
        EXPECT_EQ(shown(c, false), on) << "and so does repeat";
        // Repeat off over MPRIS, then quit: kept off.
        c.mpris().commands().setRepeat(false);
        settle();
        EXPECT_EQ(shown(c, false), off);
        app->willTerminate();
    }
    // A third run, as the second one changed only repeat. Shuffle on and repeat off together show
    // that the two are stored apart and that a switch-off is saved as well as a switch-on.
    auto app = launchWithTheClassicSkin();
    settle();
    EXPECT_TRUE(app->controller().playlist().shuffle());
    EXPECT_FALSE(app->controller().playlist().repeating());
}

// Opening a skin archive whose name is installed, as a file opened from the
// desktop or the command line, with the program's own skin plug-in: the
// same bytes switch to the installed skin; different bytes ask, Cancel
// leaves the installed archive and the current skin as they were, Replace
// installs the new archive and its images are the ones drawn.
TEST_F(ControllerTest, OpeningAnInstalledSkinsNameSwitchesToItOrAsksToReplaceIt)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    // Two archives of one name; the main window's sheet of each is coded
    // with its own number, so a picture of the window tells which is drawn.
    constexpr int kFirst = 41;
    // The two numbers must differ from each other and from 0, since 0 is what drawnSheet returns
    // when no coded sheet fills the window.
    constexpr int kSecond = 42;
    // Makes an archive that is named Blue.wsz in whatever folder is given. The name is what
    // clashes at installation, the folder keeps the sources apart, and the sheet number alone
    // decides the picture inside.
    const auto archive = [](const std::filesystem::path& folder, int sheet) {
        std::filesystem::create_directories(folder);
        ZipWriter zip;
        zip.add("Blue/main.bmp", skins::topDownBmp(skins::codedSheet(sheet, 275, 116)));
        const std::filesystem::path path = folder / "Blue.wsz";
        EXPECT_TRUE(zip.write(path.string()));
        return QString::fromStdString(path.string());
    };
    const auto dir = makeTempDir("opened-skins");
    const QString first = archive(dir / "first", kFirst);
    // Another path with the same sheet number as the first. The step without a question takes this
    // archive as the same bytes as the installed one, which shows that the content is compared and
    // not where the file came from.
    const QString copy = archive(dir / "copy", kFirst);
    const QString second = archive(dir / "second", kSecond);
    const QString installed = QDir(FileManager::skinsFolder()).filePath(QStringLiteral("Blue.wsz"));
    // The first opening has to meet a folder without this name, or it would test the switch or the
    // question in place of a plain installation.
    QFile::remove(installed);

    auto app = launchWithTheClassicSkin();
    KavioController& c = app->controller();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    // Which coded sheet most of the main window is drawn from (0: none).
    const auto drawnSheet = [&c] {
        auto* plugin = dynamic_cast<ClassicSkinPlugin*>(c.skinPlugin());
        // An expectation with a return of its own, because GoogleTest's ASSERT macros can be used
        // only in functions that return void and this lambda returns a number.
        EXPECT_NE(plugin, nullptr);
        if (!plugin)
            return 0;
        // Draws the view into an image, so the answer comes from the pixels the user would see and
        // not from what the config says is current.
        const QImage shown = plugin->mainWindow()->contentView()->grab().toImage();
        std::map<int, int> counts;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (const auto pixel = skins::decodeColor(shown.pixel(x, y)))
                    ++counts[pixel->sheet];
        int best = 0;
        // More than half of all pixels is needed, so at most one sheet can qualify. A picture of
        // 275 by 116 has 31900 pixels, and a sheet must cover at least 15951 of them. Parts drawn
        // from elsewhere, such as buttons over the background, don't upset the result.
        for (const auto& [sheet, count] : counts)
            if (count > shown.width() * shown.height() / 2)
                best = sheet;
        return best;
    };
    // Finds the box by its object name among the visible top-level widgets and gives null when
    // there is none. Visibility is part of the test because a dismissed box may still exist,
    // hidden, for a while.
    const auto question = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("skinReplaceQuestion") && w->isVisible())
                return qobject_cast<QMessageBox*>(w);
        // The cast gives this return the same type as the one in the loop; a lambda without a
        // declared return type needs them to agree.
        return static_cast<QMessageBox*>(nullptr);
    };
    // Looks the button up by its text from the program's own string table, so the test doesn't
    // repeat the wording. If no button matches, nothing is clicked and the check that the question
    // is gone fails afterwards.
    const auto click = [](QMessageBox* box, const char* key) {
        const QString label = StringTable::text(StringTable::main, QString::fromLatin1(key));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == label)
                button->click();
    };
    settle();
    ASSERT_EQ(drawnSheet(), 0) << "the built-in images first";

    // Not installed: installed and switched to.
    app->openFiles({first});
    settle();
    EXPECT_EQ(c.config().common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(drawnSheet(), kFirst);
    // Kept in memory for the rest of the case, as the reference for every later look at the
    // installed archive.
    const QByteArray firstBytes = QByteArray::fromStdString(readFile(first));
    EXPECT_EQ(QByteArray::fromStdString(readFile(installed)), firstBytes);

    // The same bytes from elsewhere, while the built-in skin is current: no
    // question, no refusal, the installed skin is current again.
    c.loadSkin(std::nullopt);
    settle();
    ASSERT_EQ(drawnSheet(), 0);
    app->openFiles({copy});
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(c.config().common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(drawnSheet(), kFirst);

    // Different bytes: asked; nothing changes until the answer, and Cancel
    // changes nothing either.
    c.loadSkin(std::nullopt);
    settle();
    app->openFiles({second});
    settle();
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr) << "the user is asked";
    EXPECT_TRUE(box->text().contains(QStringLiteral("Blue.wsz"))) << box->text().toStdString();
    // The box names the file the user opened, in full, so two archives with the same name can be
    // told apart before one replaces the other.
    EXPECT_EQ(box->informativeText(), second);
    // Read while the question is still open: the installed archive may not be touched before there
    // is an answer.
    EXPECT_EQ(QByteArray::fromStdString(readFile(installed)), firstBytes);
    EXPECT_EQ(c.config().common.skin, std::nullopt);
    click(box, "skin.install.replace.cancel");
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(QByteArray::fromStdString(readFile(installed)), firstBytes);
    EXPECT_EQ(c.config().common.skin, std::nullopt);
    // The picture is checked besides the config, since a skin that was loaded to be looked at and
    // not put back would leave the config right and the window wrong.
    EXPECT_EQ(drawnSheet(), 0);
    // Escape is Cancel too.
    app->openFiles({second});
    settle();
    box = question();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(QByteArray::fromStdString(readFile(installed)), firstBytes);
    EXPECT_EQ(drawnSheet(), 0);

    // Replace: the new archive is installed and drawn.
    app->openFiles({second});
    settle();
    box = question();
    ASSERT_NE(box, nullptr);
    click(box, "skin.install.replace.replace");
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(QByteArray::fromStdString(readFile(installed)), QByteArray::fromStdString(readFile(second)));
    EXPECT_EQ(c.config().common.skin, QStringLiteral("Blue.wsz"));
    EXPECT_EQ(drawnSheet(), kSecond);
    // Hidden files are listed too, so a temporary copy with a leading dot would also be found.
    for (const QString& name : QDir(FileManager::skinsFolder()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_EQ(name, QStringLiteral("Blue.wsz")) << "no staged copy is left";
    app->willTerminate();
}

TEST_F(ControllerTest, SettingsThatCannotMoveToTheSettingsFolderAreReadAndSavedInTheDataFolder)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    const std::vector<int> bands{10, 20, 30, 31, 31, 31, 31, 31, 31, 31, 40};
    {
        // The settings are written by a real run, so the files moved about below have the
        // program's own format and not one made up by the test.
        auto app = launch();
        app->controller().coreApi().setVolume(33);
        app->controller().equalizer().setCurrent(bands);
        app->willTerminate();
    }
    // As an earlier version kept them, in the data folder, and a file where
    // the settings folder belongs: the move fails.
    for (const char* name : {"config", "equalizer"})
        ASSERT_TRUE(QFile::rename(settingsFile(name), appFile(name))) << name;
    const QString folder = SettingsLocation::folder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        // Opening for writing creates an empty file with the folder's name. As a folder can't be
        // made where a file stands, the move can't succeed, whatever rights the user running the
        // test has.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Puts the settings folder back when the test function is left, including early through a
    // failed assertion. Without it one failure here would make the cases after it fail as well. It
    // is declared before the applications below, so it is destroyed after them.
    struct FolderBack {
        QString folder;
        ~FolderBack()
        {
            QFile::remove(folder);
            QDir().mkpath(folder);
        }
    } folderBack{folder};
    {
        // Set up before the launch, because the message it looks for is logged while the launch
        // tries to move the files.
        LogCapture capture;
        auto app = launch();
        EXPECT_TRUE(capture.containsError("Can't move the settings file"));
        KavioController& c = app->controller();
        EXPECT_EQ(c.audioEngine().volume(), 33) << "the old settings, not the defaults";
        EXPECT_EQ(c.equalizer().current(), bands);
        c.coreApi().setVolume(44);
        app->willTerminate();
    }
    // The new volume is looked for in the data folder. A save that still aimed at the blocked
    // settings folder would lose what the user changed in this run.
    EXPECT_EQ(nlohmann::json::parse(readFile(appFile("config")))["sound"]["volume"], 44) << "saved in place";

    // With the folder back the next launch moves them and reads them there.
    ASSERT_TRUE(QFile::remove(folder));
    auto app = launch();
    EXPECT_EQ(app->controller().audioEngine().volume(), 44);
    EXPECT_EQ(app->controller().equalizer().current(), bands);
    // The move has to take the old file away. Two copies would leave it open which of them holds
    // the current settings.
    EXPECT_FALSE(QFile::exists(appFile("config")));
    EXPECT_EQ(nlohmann::json::parse(readFile(settingsFile("config")))["sound"]["volume"], 44);
}

TEST_F(ControllerTest, PresetsAreSavedEvenWhenTheSettingsFileCannotBeWritten)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    // A folder where the settings file belongs makes its write fail.
    ASSERT_TRUE(QDir().mkpath(settingsFile("config")));
    // Removed after the launch and before the quit, so that if the file is there at the end, the
    // quit must have written it.
    QFile::remove(settingsFile("equalizer"));
    LogCapture capture;
    app->willTerminate();
    EXPECT_TRUE(capture.containsError("Can't save config"));
    EXPECT_TRUE(QFile::exists(settingsFile("equalizer")));
}

TEST_F(ControllerTest, OpenedFilesAreQueuedOrInstalledByTheFirstPath)
{
    // Each row gives the setting, the opened paths and the two results expected: whether the queue
    // has entries, and whether it plays.
    struct Case {
        const char* name;
        bool enqueue;
        QStringList paths;
        bool queued;
        bool playing;
    };
    const QString tone = q(toneFile(30, 440));
    const Case cases[] = {
        {"audio replaces and plays", false, {tone}, true, true},
        {"audio is appended", true, {tone}, true, false},
        {"a skin first installs", false, {"/nowhere/skin.wsz", tone}, false, false},
        {"upper-case extension is no skin here", false, {"/nowhere/skin.WSZ", tone}, true, true},
    };
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    // Every row gets an application of its own, so neither the queue nor the playback state of one
    // row can carry over inside a running controller.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = launch({}, true);
        KavioController& k = app->controller();
        // Changed on the running controller's config, after the launch, so openFiles has to read
        // the setting at the time of the call.
        k.config().common.enqueueFilesOnDoubleClick = c.enqueue;
        k.openFiles(c.paths);
        k.coreApi().waitForPlayWorker();
        k.playlist().queue().sync([] {});
        // Asks only whether there is anything in the queue. In the row with a skin first, the tone
        // after it is not queued either: the first path decides for the whole list.
        EXPECT_EQ(k.playlist().count() > 0, c.queued);
        EXPECT_EQ(k.coreApi().playbackState().kind == State::Kind::playing, c.playing);
        k.coreApi().stop();
    }
}

TEST_F(ControllerTest, ThePluginIsStartedItsMenuHungAndItIsToldOfChanges)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch({}, true);
    KavioController& c = app->controller();
    ASSERT_NE(lastPlugin, nullptr);
    // An assertion and not an expectation, because the next two lines index into the list and
    // would read past its end if calls were missing.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "reloadSkin") << "made and given its images while the controller is built";
    EXPECT_EQ(calls[1], "start") << "started at launch";
    EXPECT_TRUE(c.mainMenu().pluginItem()->isVisible());
    EXPECT_EQ(c.mainMenu().pluginItem()->menu(), lastPlugin->menu());
    EXPECT_EQ(c.coreApi().mainMenu(), &c.mainMenu());
    EXPECT_EQ(c.coreApi().shortcutActions(), c.mainMenu().shortcutActions());

    calls.clear();
    c.mainMenu().action(QStringLiteral("ShuffleTitleTopMenuItemKey"))->trigger();
    // The whole list is compared, so the command must cause one refresh and no other call to the
    // plug-in.
    EXPECT_EQ(calls, std::vector<std::string>{"updateAll"}) << "every menu command refreshes the windows";

    calls.clear();
    c.playlist().add({q(toneFile(1, 440))});
    // Adding returns before the title is renewed, so the test waits. It asks for at least one call
    // and not for an exact number, as tag reads may bring further updates.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::count(calls.begin(), calls.end(), "updateTitle") > 0; }));

    lastPlugin->playlistKey = false;
    c.mainMenu().action(QStringLiteral("PlaylistTopMenuSelectAllItemKey"))->trigger();
    EXPECT_EQ(c.playlist().selectedIndexes(), std::nullopt) << "playlist commands need the playlist window";

    calls.clear();
    // Cleared just before the quit, so the first entry seen afterwards is the first thing the quit
    // asked of the plug-in.
    app->willTerminate();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "saveConfig") << "the plug-in stores its windows first";
}

TEST_F(ControllerTest, APluginSwitchAfterLaunchHangsTheNewPluginsMenu)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch({}, true);
    KavioController& c = app->controller();
    calls.clear();
    // No type claims ".zip": the default type replaces the running plug-in,
    // which saves its settings and goes (its menu with it); the new one is
    // given the skin and started.
    c.loadSkin(QStringLiteral("other.zip"));
    // Old and new plug-in write into the same list, so their order is visible: the first call is
    // the old one saving, the other two belong to the new one. Were the old one to save after the
    // new one had started, it could overwrite settings already in use.
    ASSERT_EQ(calls, (std::vector<std::string>{"saveConfig", "reloadSkin", "start"}));
    const QList<QAction*> top = c.mainMenu().actions();
    // The count shows that the new menu was hung on the existing item. A switch that added an item
    // of its own would give seven.
    ASSERT_EQ(top.size(), 6);
    EXPECT_EQ(top.last(), c.mainMenu().pluginItem());
    // By now lastPlugin points to the new plug-in, since the create function set it again during
    // the switch.
    EXPECT_EQ(c.mainMenu().pluginItem()->menu(), lastPlugin->menu());
    EXPECT_TRUE(c.mainMenu().pluginItem()->isVisible());
}

TEST_F(ControllerTest, WithoutAPluginTheMenuItemIsHiddenAndPlaylistCommandsAreOff)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    KavioController& c = app->controller();
    EXPECT_EQ(c.skinPlugin(), nullptr);
    EXPECT_FALSE(c.mainMenu().pluginItem()->isVisible());
    // Called by hand because no menu is opened in the test, and the enabled state is worked out
    // when a menu is validated.
    c.mainMenu().validate(c.mainMenu().playlistMenu());
    EXPECT_FALSE(c.mainMenu().action(QStringLiteral("PlaylistTopMenuSelectAllItemKey"))->isEnabled());
    // With no plug-in and no window to bring back, nothing was handled, and the caller is told so.
    EXPECT_FALSE(app->handleReopen(false));
}

TEST_F(ControllerTest, ClearingTheActiveEntryStopsPlayback)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch({q(toneFile(60, 440))});
    KavioController& c = app->controller();
    // Checked first, so that the stopped state found below is a change and not the state the
    // launch left behind.
    ASSERT_EQ(c.coreApi().playbackState().kind, State::Kind::playing);
    c.playlist().setActiveIndex(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.coreApi().playbackState().kind == State::Kind::stopped; }));
}

TEST_F(ControllerTest, TitlesWrittenIntoTheActiveEntry)
{
    struct MetaCase {
        const char* name;
        std::optional<AudioEngineMeta> meta;
        const char* expected;
    };
    // The samples set the two texts in different ways: both, one with the other a null string,
    // blanks, and fields left untouched. A null string and a string of spaces have to count as
    // nothing known, or the title would end in empty brackets.
    AudioEngineMeta both;
    both.title = QStringLiteral("Song");
    both.radioName = QStringLiteral("Radio");
    AudioEngineMeta titleOnly;
    titleOnly.title = QStringLiteral("Song");
    titleOnly.radioName = QString(); // an ICY stream without icy-name
    AudioEngineMeta stationOnly;
    stationOnly.title = QString();
    stationOnly.radioName = QStringLiteral("Radio");
    AudioEngineMeta blanks;
    blanks.title = QStringLiteral(" ");
    blanks.radioName = QStringLiteral("  ");
    const MetaCase cases[] = {
        {"title and station", both, "Song (Radio)"},
        {"no station", titleOnly, "Song"},
        {"no title", stationOnly, "Radio"},
        {"blanks only", blanks, "http://radio.example/x"},
        {"nothing known", AudioEngineMeta{}, "http://radio.example/x"},
        {"no metadata", std::nullopt, "http://radio.example/x"},
    };
    for (const MetaCase& c : cases)
        EXPECT_EQ(EngineEventRouter::metadataTitle(c.meta, QStringLiteral("http://radio.example/x")).toStdString(),
                  c.expected)
            << c.name;
    EXPECT_EQ(EngineEventRouter::bufferingTitle(37), QStringLiteral("Buffering 37%"));
    EXPECT_EQ(EngineEventRouter::connectingTitle(QStringLiteral("http://radio.example/x")),
              QStringLiteral("[Connecting] http://radio.example/x"));

    // From here on the same rules are tested through a running controller: the router is called
    // directly, as the engine would call it, and no stream is opened.
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    KavioController& k = app->controller();
    k.engineEvents().showConnecting(QStringLiteral("http://radio.example/x"));
    k.engineEvents().metadataUpdated();
    k.playlist().queue().sync([] {});
    EXPECT_EQ(k.playlist().count(), 0) << "no active entry: nothing written";
    QCoreApplication::processEvents();
    EXPECT_EQ(k.mpris().metadata(), MprisMetadata{}) << "no track shown";

    k.playlist().add({QStringLiteral("http://radio.example/x")});
    // The router writes into the active entry, so an entry that is only in the queue would stay as
    // it is. The step before this one showed the case without an active entry.
    k.playlist().setActiveIndex(0);
    k.engineEvents().showConnecting(QStringLiteral("http://radio.example/x"));
    EXPECT_EQ(k.playlist().item(0)->title, QStringLiteral("[Connecting] http://radio.example/x"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return k.mpris().metadata().title == QStringLiteral("[Connecting] http://radio.example/x");
    })) << "Now Playing shows the written title";
    // The stream didn't open: stopped, the entry no longer says it connects.
    ASSERT_EQ(k.coreApi().playbackState().kind, State::Kind::stopped);
    // Tells the router of a state change while the player is stopped. That is what takes the
    // connecting text away; without it an address that failed to open would go on saying that it
    // connects.
    k.engineEvents().playbackStateChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return k.playlist().item(0)->title == QStringLiteral("http://radio.example/x");
    })) << k.playlist().item(0)->title.value_or(QString()).toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return k.mpris().metadata().title == QStringLiteral("http://radio.example/x"); }));
    EXPECT_EQ(k.mpris().playbackStatus(), MprisPlaybackStatus::Stopped);
    k.engineEvents().metadataUpdated();
    EXPECT_EQ(k.playlist().item(0)->title, QStringLiteral("http://radio.example/x")) << "no stream: its address";
}

// Internet streams that leave out their name, their title or both: the
// entry shows what the stream sent, else its address, with no stray
// brackets; the queue keeps that text for the next launch.
TEST_F(ControllerTest, AStreamThatNamesLittleShowsWhatItSentElseItsAddressAndKeepsItAfterARestart)
{
    const ConfigScope buffer(KA_CONFIG_NET_BUFFER, 1000);
    const auto audio = fileBytes(AudioFixtures::lavfi(
        "nameless.mp3", "sine=frequency=440:duration=30:sample_rate=44100", "-ac 2 -c:a libmp3lame -b:a 128k"));
    // Every block of metadata says StreamTitle='' (the title left empty).
    const std::string emptyTitle = "StreamTitle='';";
    std::vector<uint8_t> untitled;
    // Puts a block of metadata after every 8192 bytes of audio, as announced in the reply's
    // header. The step and the announced interval must stay the same number, or the player takes
    // audio for metadata and the other way round. The last piece may be shorter than the interval.
    for (size_t at = 0; at < audio.size(); at += 8192) {
        untitled.insert(untitled.end(), audio.begin() + static_cast<std::ptrdiff_t>(at),
                        audio.begin() + static_cast<std::ptrdiff_t>(std::min(audio.size(), at + 8192)));
        // The length byte counts units of 16 bytes and not bytes, so 1 announces the 16 bytes that
        // follow.
        untitled.push_back(1); // 16 bytes
        untitled.insert(untitled.end(), emptyTitle.begin(), emptyTitle.end());
        // Fills the unit with zeros: 16 less the 15 bytes of text adds one.
        untitled.resize(untitled.size() + 16 - emptyTitle.size(), 0);
    }
    const std::vector<uint8_t> titled = StreamServer::icyBody(audio, 8192, 1);
    const std::string icy = "ICY 200 OK\r\nicy-metaint: 8192\r\nContent-Type: audio/mpeg\r\n";
    StreamServer server([&](const std::string& path) {
        StreamServer::Reply r;
        // Only the station path sends a name, and the empty line at the end closes the header.
        // Together with the choice of body this gives the three mixtures: neither name nor title,
        // a name alone, and a title alone.
        r.head = icy + (path == "/station" ? "icy-name: Station\r\n" : "") + "\r\n";
        r.body = path == "/titled" ? titled : untitled;
        return r;
    });
    const QString bare = QString::fromStdString(server.url("/bare"));
    const QString station = QString::fromStdString(server.url("/station"));
    const QString song = QString::fromStdString(server.url("/titled"));
    struct Case {
        QString url;
        std::function<bool(const QString&)> shown;
    };
    // The rows are in the order in which the addresses are added below, because the loop uses one
    // index for both. For the third, the bracket is ruled out since there is no station to put
    // between brackets.
    const std::vector<Case> cases = {
        {bare, [&](const QString& t) { return t == bare; }},
        {station, [](const QString& t) { return t == QStringLiteral("Station"); }},
        {song, [](const QString& t) { return t.startsWith(QStringLiteral("Song ")) && !t.contains(u'('); }},
    };
    QStringList titles;
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    {
        auto app = launch();
        KavioController& k = app->controller();
        k.playlist().add({bare, station, song});
        // The queue's change, and what it tells the main thread, before
        // the first play.
        k.playlist().queue().sync([] {});
        QCoreApplication::processEvents();
        for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
            SCOPED_TRACE(cases[i].url.toStdString());
            k.coreApi().play(i);
            // State and title are tested in one condition, as the title of an entry that is still
            // connecting or buffering is another text. The limit leaves time for the connection
            // and the first metadata.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return k.coreApi().playbackState().kind == State::Kind::playing &&
                           cases[i].shown(k.playlist().item(i)->title.value_or(QString()));
                },
                20000))
                << k.playlist().item(i)->title.value_or(QString()).toStdString() << " state "
                << static_cast<int>(k.coreApi().playbackState().kind);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return cases[i].shown(k.mpris().metadata().title.value_or(QString())); }, 5000))
                << k.mpris().metadata().title.value_or(QString()).toStdString();
            // Keeps the text as it was shown during play, to be compared with what the quit writes
            // to the file.
            titles << k.playlist().item(i)->title.value_or(QString());
        }
        k.coreApi().stop();
        app->willTerminate();
    }
    // The saved queue holds the texts shown, no stray brackets; a stream
    // comes back under its address (the queue keeps no station's words).
    const std::string m3u = readFile(appFile("playlist.m3u"));
    // The text and the address must stand on neighbouring lines, so a title saved with the wrong
    // stream is caught. The -1 stands in the place of the duration, which a stream doesn't have.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(m3u.find("#EXTINF:-1," + titles[i].toStdString() + "\n" + cases[i].url.toStdString() + "\n"),
                  std::string::npos)
            << m3u;
    EXPECT_EQ(m3u.find("()"), std::string::npos) << m3u;
    auto app = launch();
    KavioController& k = app->controller();
    ASSERT_EQ(k.playlist().count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PlaylistTitleFormat::standard().textOrPath(*k.playlist().item(i)), cases[i].url);
}

// A stream on a server whose certificate no trusted authority signed: the
// entry and Now Playing say why it didn't play, the log says it plainly,
// and then the title is the address again.
TEST_F(ControllerTest, AStreamWithAnUntrustedCertificateSaysSoThenShowsItsAddress)
{
    LocalHttpsServer server;
    ASSERT_TRUE(server.ok());
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    KavioController& k = app->controller();
    const QString url = server.url(QStringLiteral("/stream")).toString();
    const QString failure = QStringLiteral("[The server's certificate was not trusted] ") + url;
    // Built once by hand and once by the router, which shows the form: the reason in square
    // brackets with its first letter raised, then the address.
    EXPECT_EQ(EngineEventRouter::failureTitle(QStringLiteral("the server's certificate was not trusted"), url),
              failure);
    // Starts after the launch, so the checks on the log see what this stream caused and not what
    // the start of the program wrote.
    LogCapture log;
    k.playlist().add({url});
    // What the launch left to do (its queue's changes) is done first.
    k.playlist().queue().sync([] {});
    // Runs the event loop for a moment, so that notices from the launch and from the added entry
    // arrive before play begins and can't write over the title under test.
    QTest::qWait(100);
    k.coreApi().play(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return k.playlist().item(0)->title == failure; }, 20000))
        << k.playlist().item(0)->title.value_or(QString()).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return k.mpris().metadata().title == failure; }, 5000))
        << k.mpris().metadata().title.value_or(QString()).toStdString();
    EXPECT_TRUE(log.containsError("Code:11, the server's certificate was not trusted"));
    EXPECT_TRUE(log.containsError("certificate problem")) << "the TLS library's own words";
    EXPECT_FALSE(log.contains("Unknown error"));
    // The failure text goes away by itself after failureShownMs. The wait is that time plus five
    // seconds of slack, so it follows the constant when that is changed.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return k.playlist().item(0)->title == url; }, EngineEventRouter::failureShownMs + 5000))
        << k.playlist().item(0)->title.value_or(QString()).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return k.mpris().metadata().title == url; }, 5000));
}

// A server that sends the start of a stream and then holds the connection
// open without sending: whether it stops within the first 8 KB (the stream
// doesn't open) or after a few seconds of play (it ends once nothing came
// for the time-out), the entry and Now Playing say it the way they say it
// for a stream that couldn't be opened in time.
TEST_F(ControllerTest, AStreamThatStopsSendingSaysSoLikeOneThatCantBeOpened)
{
    const auto audio = fileBytes(AudioFixtures::lavfi(
        "stops-sending.mp3", "sine=frequency=440:duration=4:sample_rate=44100", "-ac 2 -c:a libmp3lame -b:a 128k"));
    // The number of bytes after which the server falls silent. At 128 kbit/s a second takes 16000
    // bytes, so the second row's 48000 bytes are three seconds of sound.
    struct Case {
        const char* name;
        size_t sent;
    };
    const Case cases[] = {
        {"after 8 KB", 8192}, {"after three seconds", 16000 * 3}, // 128 kbit/s
    };
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    KavioController& k = app->controller();
    // Three seconds in place of the usual time-out, which keeps both rows short.
    const ConfigScope timeout(KA_CONFIG_NET_TIMEOUT, 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file has to be longer than the point where the server stops. Otherwise the stream
        // would come to its proper end and nothing would time out.
        ASSERT_GT(audio.size(), c.sent);
        // Held at `sent` for good: never released.
        StreamServer server([&](const std::string&) { return StreamServer::mpegReply(audio, {c.sent}); });
        const QString url = QString::fromStdString(server.url("/stalls"));
        const QString failure = EngineEventRouter::failureTitle(AudioEngineError::descriptionOf(KA_ERROR_TIMEOUT), url);
        EXPECT_EQ(failure, QStringLiteral("[Opening took too long] ") + url);
        // Each case its own entry: the queue's own changes reach the
        // player before it plays.
        const int index = k.playlist().count();
        k.playlist().add({url});
        k.playlist().queue().sync([] {});
        QCoreApplication::processEvents();
        k.coreApi().play(index);
        // The limit covers the three seconds without data and also the sound received before,
        // which in the second row is played first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return k.playlist().item(index)->title == failure; }, 30000))
            << k.playlist().item(index)->title.value_or(QString()).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return k.mpris().metadata().title == failure; }, 5000))
            << k.mpris().metadata().title.value_or(QString()).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return k.coreApi().playbackState().kind == State::Kind::stopped; }));
        // The server belongs to this round of the loop and is destroyed at its end, so the player
        // is stopped and its worker waited for while the server still exists.
        k.coreApi().stop();
        k.coreApi().waitForPlayWorker();
    }
}

TEST_F(ControllerTest, HideHidesEverySkinnedWindowAndReopenShowsThemAgain)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch({}, true);
    QWidget main, eq, hiddenBefore;
    SkinnedWindowRegistry::instance().add(&main, true);
    SkinnedWindowRegistry::instance().add(&eq);
    // Registered but not shown. It tells a reopen that restores what Hide hid from one that simply
    // shows every registered window.
    SkinnedWindowRegistry::instance().add(&hiddenBefore);
    main.show();
    eq.show();
    app->controller().mainMenu().action(QStringLiteral("HideTitleTopMenuKey"))->trigger();
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(eq.isVisible());
    // The menu command itself refreshes the plug-in, so the list is emptied after it and before
    // the reopen.
    calls.clear();
    EXPECT_TRUE(app->handleReopen(false));
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(eq.isVisible());
    EXPECT_FALSE(hiddenBefore.isVisible()) << "a window hidden before stays hidden";
    EXPECT_TRUE(calls.empty()) << "windows Hide hid come back without the plug-in";
    // This time nothing is hidden by Hide any more, so the request goes on to the plug-in.
    EXPECT_TRUE(app->handleReopen(true));
    EXPECT_EQ(calls, std::vector<std::string>{"handleReopen"});
}

TEST_F(ControllerTest, AReopenBringsThePlayerInFrontOfOtherWindows)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    // With and without a plug-in: the windows are shown, only behind another
    // program's window, and the reopen (a second launch, or Raise) must
    // bring the main window to the front.
    for (const bool withPlugin : {true, false}) {
        SCOPED_TRACE(withPlugin ? "with a plug-in" : "without one");
        auto app = launch({}, withPlugin);
        // Two windows of the player and one outside the registry, which plays the part of another
        // program's window.
        QWidget main, eq, other;
        SkinnedWindowRegistry::instance().add(&main, true);
        SkinnedWindowRegistry::instance().add(&eq);
        main.show();
        eq.show();
        other.show();
        other.activateWindow();
        // The other window must really be active first; otherwise the check after the reopen could
        // pass without anything having been raised.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }));
        // The result depends on the plug-in, whose answer is passed on. Raising the main window
        // does not: it must happen in both rounds, also when nothing claims to have handled the
        // reopen.
        EXPECT_EQ(app->handleReopen(true), withPlugin);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }))
            << "the active window is still the other one";
        EXPECT_TRUE(eq.isVisible());
        // The windows are locals of this round, so the registry is emptied while they still exist
        // and before the next round registers its own.
        SkinnedWindowRegistry::instance().clear();
    }
}

TEST_F(ControllerTest, WindowsOnNoScreenComeBackToTheNearestVisibleArea)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    // The skin plug-in moves its windows: the classic one, with windows of
    // its kind added beside its own.
    auto app = launchWithTheClassicSkin();
    // The offscreen platform has one screen at the origin; frames are y-up.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    ASSERT_EQ(visible.topLeft(), QPoint(0, 0));
    // The expected places are worked out from the screen's real size, so the case holds for any
    // size the platform gives.
    const double w = visible.width(), h = visible.height();
    struct Case {
        const char* name;
        ScreenRect frame;
        QPointF expected;
    };
    // On a screen of 800 by 600, the first frame starts at 4800, 4600 and comes to 525, 484, where
    // its far edges meet those of the screen. The third starts at 700, -50 and stays, as part of
    // it can be seen. The last is 1000 wide and can't fit, so its left edge goes to 0 while its
    // height above the bottom is kept.
    const Case cases[] = {
        {"far right and above", {w + 4000, h + 4000, 275, 116}, {w - 275, h - 116}},
        {"far left and below", {-900, -700, 275, 116}, {0, 0}},
        {"partly on screen stays", {w - 100, -50, 275, 116}, {w - 100, -50}},
        {"wider than the screen: left edge", {w + 3000, 100, w + 200, 116}, {0, 100}},
    };
    // Held through pointers, so a window keeps its address while the vector grows. The registry is
    // given that address and would be left with a stale one otherwise.
    std::vector<std::unique_ptr<PlainWindow>> windows;
    for (const Case& c : cases) {
        windows.push_back(std::make_unique<PlainWindow>());
        windows.back()->setFrame(c.frame);
        SkinnedWindowRegistry::instance().add(windows.back().get());
    }
    app->controller().keepWindowsOnScreen();
    // Windows were made in the order of the cases, so one index serves both.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(windows[i]->frame().origin(), cases[i].expected);
        EXPECT_EQ(windows[i]->frame().size(), cases[i].frame.size()) << "the size is kept";
    }
}

TEST_F(ControllerTest, TheOldAutosavedQueueIsMigratedOnceInsteadOfTheSavedOne)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    const QString tone = q(toneFile(2, 440));
    const QString other = q(toneFile(2, 550));
    QDir().mkpath(FileManager::applicationFolder());
    {
        QFile m3u(appFile("playlist.m3u"));
        ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
        // A saved queue with another file in it. If the launch read this one too, or instead of
        // the old format, the list would show that path.
        m3u.write(other.toUtf8() + "\n");
        QFile old(appFile("KaVio.autosaved"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old format stores addresses and not paths, so the local file goes in as an encoded
        // file URL and must come back as a plain path.
        const QByteArray url = QUrl::fromLocalFile(tone).toEncoded();
        old.write("[{\"title\":\"Old\",\"beginOffset\":0,\"duration\":2,\"saveable\":true,"
                  "\"isNowPlaying\":false,\"url\":\"" +
                  url +
                  "\"},"
                  "{\"title\":\"Radio\",\"beginOffset\":0,\"duration\":0,\"saveable\":true,"
                  "\"isNowPlaying\":false,\"url\":\"https://radio.example/live?id=7\"}]");
    }
    {
        auto app = launch();
        EXPECT_EQ(queuePaths(app->controller()), (QStringList{tone, QStringLiteral("https://radio.example/live?id=7")}))
            << "the old queue comes instead of playlist.m3u, a stream keeps its whole address";
        // Removing the old file is what makes the move happen once. If it stayed, every launch
        // would put the old queue back in place of the newer one.
        EXPECT_FALSE(QFile::exists(appFile("KaVio.autosaved")));
        app->willTerminate();
    }
    auto app = launch();
    EXPECT_EQ(queuePaths(app->controller()), (QStringList{tone, QStringLiteral("https://radio.example/live?id=7")}))
        << "from now on playlist.m3u carries it";
}

TEST_F(ControllerTest, PreferencesOpenFromTheMenuAndLoadSkinsThroughTheHost)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch({}, true);
    KavioController& c = app->controller();
    calls.clear();
    // Set up before the menu command, because the command opens the panel as a modal window and
    // doesn't return until it is closed. The function given here runs inside that time and has to
    // close the panel itself, or the test would hang.
    PanelDriver driver([&](QWidget* modal) {
        auto* panel = dynamic_cast<PreferencesPanel*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->toolbarItems().size(), 3) << "General, Playlist, Skins (the test plug-in has no pane)";
        // A skin that isn't installed: the name is stored all the same and
        // the plug-in reloads the built-in images.
        panel->loadSkinHandler(QStringLiteral("gone.wsz"));
        panel->closePanel();
    });
    c.mainMenu().action(QStringLiteral("PreferencesTitleTopMenuKey"))->trigger();
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_EQ(c.config().common.skin, QStringLiteral("gone.wsz"));
    // Exactly one reload: the handler passes the request on once, and closing the panel doesn't
    // load the skin again.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reloadSkin"), 1);
}

TEST_F(ControllerTest, CheckForUpdatesShowsWhatTheCheckFound)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    // No feed is configured in the tests: the check fails and says so.
    QString shown;
    // The text is copied out before the box is dismissed, since the box may be gone by the time
    // the test goes on. Dismissing it lets the modal loop end.
    PanelDriver driver([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->reject();
    });
    app->controller().mainMenu().action(QStringLiteral("CheckForUpdatesTitleTopMenuKey"))->trigger();
    // The check runs on after the menu command has returned, so the box comes at some later turn
    // of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.runs() == 1; }));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The check for updates failed"))) << shown.toStdString();
}

TEST_F(ControllerTest, TheDesktopsMediaControlsFollowTheVolume)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    auto app = launch();
    KavioController& k = app->controller();
    // As a window's volume slider or the menu's volume items set it.
    for (const auto& [set, shown] : std::vector<std::pair<int, double>>{{40, 0.4}, {0, 0.0}, {130, 1.0}, {73, 0.73}}) {
        // The program counts volume from 0 to 100 and the media controls from 0.0 to 1.0, so 40 is
        // shown as 0.4. A setting of 130 shows as 1.0, the top of the range. No event loop is
        // turned here: the value must be right as soon as the call returns.
        k.coreApi().setVolume(set);
        EXPECT_DOUBLE_EQ(k.mpris().volume(), shown) << set;
    }
}

TEST_F(ControllerTest, AutomaticUpdateChecksRunOnlyOnceTheUserTurnedThemOn)
{
    // A feed nobody answers: a check that starts fails quietly.
    userDefaults().setValue(UpdateChecker::feedUrlKey, QStringLiteral("https://127.0.0.1:9/feed.json"));
    struct Case {
        const char* name;
        // Three states and not two: no value means that the key is missing from the stored
        // defaults, which must act like a user who turned the checks off.
        std::optional<bool> key;
        bool checks;
    };
    const Case cases[] = {
        {"never set (the preferences show it off)", std::nullopt, false},
        {"turned off", false, false},
        {"turned on", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key)
            userDefaults().setValue(AutomaticUpdateChecks::key, *c.key);
        else
            userDefaults().remove(AutomaticUpdateChecks::key);
        auto controller = makeController();
        // The config's own flag is on in every row, while the result differs between them. That
        // shows the stored key decides, and that the default in the config alone doesn't start a
        // check.
        EXPECT_TRUE(controller->config().common.checkUpdatesAutomatically) << "the stored default is on";
        EXPECT_EQ(controller->checkForUpdatesIfAutomatic(), c.checks);
    }
    userDefaults().remove(AutomaticUpdateChecks::key);
    userDefaults().remove(UpdateChecker::feedUrlKey);
}

TEST_F(ControllerTest, TheMediaControlsOfferTheAudioTypesAndEveryPlaylistFormatsTypes)
{
    auto controller = makeController();
    // The controller is built and not launched, so the list has to be complete from construction.
    const QStringList offered = controller->mpris().supportedMimeTypes();
    // What the engine plays, as the desktop entry names it.
    EXPECT_EQ(offered, OpenableTypes::mimeTypes(OpenableTypes::playableAudio()));
    for (const char* type : {"audio/mpeg", "audio/flac", "audio/ogg", "audio/x-wav", "audio/mp4", "audio/x-dsf"})
        EXPECT_TRUE(offered.contains(type)) << type;
    for (const QString& type : PlaylistFormats::mimeTypes())
        EXPECT_TRUE(offered.contains(type)) << type.toStdString();
    // A set drops repeated values, so equal sizes mean there were none. A type that is both an
    // audio type and a playlist type would be the likely way to get one.
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()).size(), offered.size()) << "no type offered twice";
}

TEST_F(ControllerTest, ShiftAloneAtLaunchSwitchesTheAlternateTitleBarsOn)
{
    struct Case {
        const char* name;
        // The held keys are handed in as a value, so no key has to be pressed for the test. The
        // first of the two flags is Shift.
        MainApp::LaunchKeys keys;
        bool eggMode;
    };
    const Case cases[] = {
        {"nothing held", {false, false}, false},
        {"Shift alone", {true, false}, true},
    };
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    for (const Case& c : cases) {
        // Made directly and not through launch, because that helper passes no held keys. The mode
        // is set in willFinishLaunching, so the rest of the launch isn't needed.
        MainApp app(makeController());
        app.willFinishLaunching(c.keys);
        EXPECT_EQ(app.controller().coreApi().eggMode(), c.eggMode) << c.name;
    }
}

TEST_F(ControllerTest, CrashReportsAreKeptOnlyWhenTheUserAllowsStatistics)
{
    userDefaults().setValue(MainApp::appRunnedEarlyKey, true);
    const QString reports = QDir(FileManager::applicationFolder()).filePath(CrashReporter::folderName);
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        // Removed in each round, so a folder found at the end was made by this launch.
        QDir(reports).removeRecursively();
        {
            Config config;
            config.common.sendAnonymousStatistics = allowed;
            QDir().mkpath(SettingsLocation::folder());
            // Saved before the launch, since it is at launch that the program decides whether to
            // set up the reporter.
            ASSERT_TRUE(ConfigManager().save(config));
        }
        auto app = launch();
        EXPECT_EQ(app->crashReporter() != nullptr, allowed);
        // Asks for the reporter first, so the round without one compares false with false and
        // doesn't call through a null pointer.
        EXPECT_EQ(app->crashReporter() && app->crashReporter()->isStarted(), allowed);
        EXPECT_EQ(QFileInfo(reports).isDir(), allowed);
        app->willTerminate();
    }
}

} // namespace
} // namespace kavio::test
