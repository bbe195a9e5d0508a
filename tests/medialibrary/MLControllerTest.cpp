// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PanelDriver.h"
#include "dialogs/ProgressPanel.h"
#include "medialibrary/MLAddToLibraryDialog.h"
#include "fixtures/audio/AudioFixtures.h"
#include "medialibrary/MLComingSoonView.h"
#include "medialibrary/MLController.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLNameAlert.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLPlaylistManager.h"
#include "medialibrary/MLPlaylistPane.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLRadioView.h"
#include "medialibrary/MLSidebarModel.h"
#include "medialibrary/MLSidebarView.h"
#include "medialibrary/MLSongsPane.h"
#include "medialibrary/MLSongsView.h"
#include "medialibrary/MLPlaylistView.h"
#include "medialibrary/MLSplitView.h"
#include "medialibrary/MLTableView.h"
#include "medialibrary/MLTestSupport.h"
#include "medialibrary/MLTracksRepository.h"
#include "RadioTestServer.h"
#include "RecordingHost.h"
#include "settings/Config.h"
#include "skin/MLMapper.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDropEvent>
#include <QListView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;
using Kind = MLSidebarViewItemType::Kind;

// Panes that remember what the controller put into them.
class TestSongsPane : public QWidget, public MLSongsPane {
public:
    QWidget* paneWidget() override { return this; }
    // Counts a complete load and records its size. Tests compare `loads` before and after a
    // request to see whether the controller reloaded the pane, so extendItems must not raise it.
    void setItems(MLTrackList items) override
    {
        items_ = std::move(items);
        ++loads;
        shown.push_back(items_.size());
    }
    // Receives the whole list, not just the additional rows, and so replaces what setItems stored.
    // Its sizes go into a separate list, which lets a test tell a first page from the full result
    // that follows it.
    void extendItems(MLTrackList items) override
    {
        items_ = std::move(items);
        extended.push_back(items_.size());
    }
    const MLTrackList& items() const override { return items_; }
    void restoreTableState(const MediaLibraryConfig& config) override { restored = config; }
    // A fixed order that the tests expect to find again in the settings after saveConfig().
    std::map<QString, std::int64_t> columnsOrder() const override { return {{"title", 0}, {"artist", 1}}; }
    void applyStyle(const MLStyle& style) override { styled = style.textColor; }

    int loads = 0;
    std::vector<std::size_t> shown; // the row counts of setItems, in order
    std::vector<std::size_t> extended; // the row counts of extendItems, in order
    // Empty until the controller hands over the settings, so having a value also shows that
    // restoreTableState was called.
    std::optional<MediaLibraryConfig> restored;
    QColor styled;

private:
    MLTrackList items_;
};

class TestPlaylistPane : public QWidget, public MLPlaylistPane {
public:
    QWidget* paneWidget() override { return this; }
    void setItems(std::vector<MLPlaylistItem> items) override
    {
        items_ = std::move(items);
        ++loads;
    }
    const std::vector<MLPlaylistItem>& items() const override { return items_; }
    // Lets a test reorder the rows in place, as a real pane does after a drag, before it calls
    // updateItemsPositionsCallback.
    std::vector<MLPlaylistItem>& mutableItems() { return items_; }
    void applyStyle(const MLStyle&) override { }
    int loads = 0;

private:
    std::vector<MLPlaylistItem> items_;
};

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

// A track without a title gives an empty string rather than being skipped, so the result has one
// entry for each record and its length can be trusted in comparisons.
QStringList titlesOf(const MLTrackList& list)
{
    QStringList titles;
    for (const auto& t : list.records())
        titles << t.title.value_or("");
    return titles;
}

// Each test gets its own library path and a recording host in place of a player. seed() fills the
// file through a separate MLDatabase, which is closed before a controller opens the same path, and
// makeController() puts in panes that the test can inspect. Expected contents are then read either
// from those panes or from the file through another MLDatabase.
class MLControllerTest : public ::testing::Test {
protected:
    // Only the path is chosen here. The file comes into being through seed() or through the
    // controller, so a test that skips seed() starts with an empty library.
    void SetUp() override { path_ = newLibraryPath("controller"); }

    // A library file with three tracks and two playlists.
    void seed()
    {
        MLDatabase db(path_);
        db.tracks().saveTracks({makeTrack("/music/b.mp3", "Bravo", "Zed"), makeTrack("/music/a.mp3", "Alpha", "Yan"),
                                makeTrack("http://stream.example/live", "Charlie", "Xu")},
                               false);
        // Ids are given out when the tracks are stored, so they are read back and kept by title
        // for the tests to use.
        for (const auto& t : db.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true))
            ids_[t.title.value_or("")] = t.trackId;
        // The playlist mixes both kinds of entry: two stored as plain strings, then the track
        // Alpha stored by its id. It therefore has three rows, in the order radio address, bare
        // file, Alpha.
        mixed_ = db.playlists().createPlaylist("Mixed", {}, {"http://radio.example/a", "/bare/file.ogg"});
        db.playlists().insertItems(mixed_, {ids_["Alpha"]}, {});
        empty_ = db.playlists().createPlaylist("Empty", {}, {});
    }

    std::unique_ptr<MLController> makeController()
    {
        // Every call makes new panes and overwrites the fixture's pointers, so after a second call
        // they refer to the panes of the newest controller. The test itself never deletes these
        // panes.
        songs_ = new TestSongsPane;
        playlist_ = new TestPlaylistPane;
        // The radio pane's directory can't be reached: nothing leaves this machine.
        radio_ = new MLRadioView(MLRadioView::Options{unreachableDirectory()});
        return std::make_unique<MLController>(host_, config_, MLController::Panes{songs_, playlist_, radio_, {}});
    }
    // Opens the library and waits for the first tracks.
    std::unique_ptr<MLController> openController()
    {
        auto controller = makeController();
        // The spy is connected before the library is opened, but wait() counts only signals that
        // come after it is called. This works because the tracks are loaded in the background and
        // are delivered by the event loop, once openDatabase() has returned.
        QSignalSpy shown(controller.get(), &MLController::tracksShown);
        EXPECT_TRUE(controller->openDatabase(path_));
        EXPECT_TRUE(shown.wait(10000));
        return controller;
    }
    // Sees only a load that is delivered after this call. Call it directly after the request,
    // before anything else runs the event loop; otherwise the signal may be gone and the wait runs
    // out after ten seconds. A failed ASSERT leaves this helper only, not the test that called it.
    static void waitForTracks(MLController& controller)
    {
        QSignalSpy shown(&controller, &MLController::tracksShown);
        ASSERT_TRUE(shown.wait(10000));
    }
    // Waits until the tracks pane shows what `done` looks for (a load may
    // have arrived already while another wait ran).
    static void waitForTracksUntil(MLController& controller, const std::function<bool()>& done)
    {
        // The condition is looked at before each wait, because wait() ignores signals already
        // delivered. A load that doesn't satisfy it, such as an older one still arriving, just
        // leads to another round.
        while (!done()) {
            QSignalSpy shown(&controller, &MLController::tracksShown);
            if (done())
                return;
            ASSERT_TRUE(shown.wait(10000));
        }
    }

    // Answers the next name alert with `text` (cancels it for null) while
    // the returned driver lives.
    static std::unique_ptr<PanelDriver> answerName(const char* text)
    {
        // An empty text is not the same as null: it is typed into the field and confirmed with OK,
        // while null presses Cancel. The pointer is captured without a copy, so the text must
        // outlive the driver, as a string literal does.
        return std::make_unique<PanelDriver>([text](QWidget* modal) {
            auto* alert = dynamic_cast<MLNameAlert*>(modal);
            ASSERT_NE(alert, nullptr);
            if (!text) {
                QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
                return;
            }
            alert->field()->setText(text);
            QTest::mouseClick(alert->okButton(), Qt::LeftButton);
        });
    }

    QString path_;
    // Controllers work on this host and these settings directly, and tests read both afterwards.
    // As members of the fixture they outlive any controller held by a test body.
    RecordingHost host_;
    Config config_;
    // These point at the panes last given to a controller and don't own them. They are null until
    // makeController() has run or a test has set them.
    TestSongsPane* songs_ = nullptr;
    TestPlaylistPane* playlist_ = nullptr;
    MLRadioView* radio_ = nullptr;
    // Filled by seed() alone. Looking up a title that isn't there with [] inserts an id of 0
    // instead of failing, so a misspelt title shows up only as a wrong result.
    std::map<QString, std::int64_t> ids_;
    std::int64_t mixed_ = 0;
    std::int64_t empty_ = 0;
};

TEST_F(MLControllerTest, ReadsTheSortSettingsAndBuildsTheSplitView)
{
    struct SortCase {
        const char* stored;
        MLSortType expected;
    };
    // The stored name is matched exactly, so "Artist" with a capital is unknown and falls back to
    // title, as the empty text does.
    for (const SortCase& c : {SortCase{"artist", MLSortType::artist}, SortCase{"rating", MLSortType::rating},
                              SortCase{"Artist", MLSortType::title}, SortCase{"", MLSortType::title}}) {
        SCOPED_TRACE(c.stored);
        config_.mediaLibrary.sortType = c.stored;
        config_.mediaLibrary.sortAscending = false;
        auto controller = makeController();
        EXPECT_EQ(controller->sortType(), c.expected);
        EXPECT_FALSE(controller->sortDirectionAscending());
        ASSERT_TRUE(songs_->restored);
        // The fallback affects only the controller's own sort type. For "Artist" the controller
        // sorts by title, while the pane still receives the text "Artist".
        EXPECT_EQ(songs_->restored->sortType, QString(c.stored)) << "the settings themselves stay";
        EXPECT_EQ(controller->currentPane(), songs_);
        EXPECT_EQ(controller->mlView()->widget(0), controller->sideBarView());
        // No style has been applied at this point, so this is the colour the divider starts with.
        EXPECT_EQ(controller->mlView()->divColor(), QColor(Qt::red));
        EXPECT_EQ(controller->view(), controller->mlView());
    }
}

TEST_F(MLControllerTest, ALibraryThatCantBeOpenedLeavesAnInertWindowAndNoMessage)
{
    const auto dir = makeTempDir("notafile");
    auto controller = makeController();
    LogCapture capture;
    // The path names a folder, which can't be opened as a database file.
    EXPECT_FALSE(controller->openDatabase(qpath(dir)));
    EXPECT_FALSE(controller->hasDatabase());
    EXPECT_TRUE(capture.entries().empty());
    // With no library behind them the requests stay unset, so neither the pane nor the sidebar has
    // anything to call, and the playlists section stays empty.
    EXPECT_FALSE(songs_->playSelected);
    EXPECT_FALSE(controller->sideBarView()->selectItemHandler);
    EXPECT_EQ(controller->sideBarView()->sidebarModel().rowCount(controller->sideBarView()->sidebarModel().indexOf(
                  controller->sideBarView()->sidebarModel().playlistsItem())),
              0);
}

// A library whose file isn't there yet is made by the first request that
// stores something in it; a window that only shows the empty library, or a
// request that stores nothing, makes no file.
TEST_F(MLControllerTest, AMissingLibraryIsMadeByItsFirstImportOrNewPlaylist)
{
    const auto music = makeTempDir("first-store");
    AudioFixtures::copy("tagged.flac", music, "song.flac");
    const auto blocked = makeTempDir("first-store-blocked");
    // Creates an empty ordinary file. The last case uses it as if it were a folder, so nothing can
    // be created below it, whatever rights the test runs with.
    QFile(qpath(blocked / "plain-file")).open(QIODevice::WriteOnly);
    using Store = std::function<void(MLController&)>;
    // The end of an import and the showing of its tracks are two separate signals. The spy is set
    // up before the request, and the list is then awaited on its own, since its load may come
    // before or after the import is reported.
    const auto import = [&](MLController& c) {
        QSignalSpy imported(&c, &MLController::importFinished);
        songs_->addFilesCallback({qpath(music)});
        ASSERT_TRUE(imported.wait(20000));
        waitForTracksUntil(c, [&] { return songs_->items().size() == 1; });
    };
    // Builds a request out of a name. The driver lives only as long as the inner call, which is
    // enough because the handler has its answer from the alert before it returns.
    const auto newPlaylist = [](const char* name) {
        return [name](MLController& c) {
            auto driver = answerName(name);
            c.sideBarView()->createNewPlaylistHandler({}, {});
        };
    };
    struct StoreCase {
        const char* name;
        std::optional<QString> path; // the library file; a fresh one by default
        Store store;
        std::size_t tracks; // stored in the made file
        QStringList playlists; // likewise
        const char* logged; // an error logged, or null
    };
    // The cases fall into three groups: requests that store nothing, requests that make the file,
    // and requests that try to but can't. The counts describe what the file holds afterwards, so
    // zero tracks and no playlists also mean that no file is expected.
    const std::vector<StoreCase> cases{
        {"looking only",
         {},
         [&](MLController& c) {
             songs_->reloadDataWithSorting(MLSortType::artist, false);
             songs_->searchQueryDidChange("song");
             c.sideBarView()->removeDeadItems();
             c.sideBarView()->playAll();
             EXPECT_TRUE(c.playlistManager().allPlaylistsCallback()().empty());
             c.importFiles({});
             c.waitForBackgroundWork();
         },
         0,
         {},
         nullptr},
        {"a new playlist whose name is cancelled", {}, newPlaylist(nullptr), 0, {}, nullptr},
        {"an import", {}, import, 1, {}, nullptr},
        {"a new playlist", {}, newPlaylist("Made"), 0, {"Made"}, nullptr},
        {"a folder that can't hold it",
         qpath(blocked / "plain-file" / "MediaLibrary.kmldb"),
         [&](MLController& c) {
             songs_->addFilesCallback({qpath(music)});
             newPlaylist("Lost")(c);
             c.waitForBackgroundWork();
         },
         0,
         {},
         "Can't make the media library"},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.path.value_or(newLibraryPath("first-store"));
        auto controller = makeController();
        LogCapture capture;
        // Opening succeeds even for the folder that can't hold a file. With onFirstStore nothing
        // is created yet, so that failure can only appear when something is to be stored.
        ASSERT_TRUE(controller->openDatabase(path, MLController::Creation::onFirstStore));
        EXPECT_FALSE(controller->hasDatabase());
        EXPECT_EQ(controller->unmadeDatabasePath(), path);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(songs_->playSelected) << "the requests are wired before the file exists";
        c.store(*controller);
        QCoreApplication::processEvents();
        // Derived from the expected contents. The new playlist stores 0 tracks but has one name,
        // so a file is expected; the blocked folder has neither, so the library stays unmade and
        // its path is still reported as such.
        const bool made = c.tracks > 0 || !c.playlists.isEmpty();
        EXPECT_EQ(QFileInfo::exists(path), made);
        EXPECT_EQ(controller->hasDatabase(), made);
        EXPECT_EQ(controller->unmadeDatabasePath().has_value(), !made);
        if (c.logged) {
            EXPECT_TRUE(capture.containsError(c.logged));
        } else {
            // Searches for a shorter text than the one the failing case expects, so other errors
            // that mention the media library are caught as well.
            EXPECT_FALSE(capture.containsError("media library"));
        }
        if (!made)
            continue;
        // The controller is destroyed first, so what is read next comes from the file and not from
        // anything it still held in memory.
        controller.reset();
        MLDatabase stored(path);
        EXPECT_EQ(stored.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true).size(), c.tracks);
        QStringList playlists;
        for (const auto& p : stored.playlists().allPlaylists())
            playlists << p.name;
        EXPECT_EQ(playlists, c.playlists);
    }
}

// Whatever is at the path already is opened at once, as it would be without
// waiting for a store: a library file, or a link.
TEST_F(MLControllerTest, ALibraryFileThatIsThereOpensAtOnceWhenItsMakingMayWait)
{
    seed();
    const auto dir = makeTempDir("first-store-there");
    const fs::path dangling = dir / "dangling.kmldb";
    // The target's folder doesn't exist either. A check that follows links would call this path
    // missing, yet the link itself is there, so opening it must not be put off.
    fs::create_symlink(dir / "nowhere" / "real.kmldb", dangling);
    {
        auto controller = makeController();
        QSignalSpy shown(controller.get(), &MLController::tracksShown);
        ASSERT_TRUE(controller->openDatabase(path_, MLController::Creation::onFirstStore));
        EXPECT_TRUE(controller->hasDatabase());
        EXPECT_FALSE(controller->unmadeDatabasePath());
        ASSERT_TRUE(shown.wait(10000));
        EXPECT_EQ(titlesOf(songs_->items()), (QStringList{"Alpha", "Bravo", "Charlie"}));
    }
    // A link that leads nowhere is handled now, as the library always
    // handles one: it becomes a library file of its own.
    auto controller = makeController();
    EXPECT_TRUE(controller->openDatabase(qpath(dangling), MLController::Creation::onFirstStore));
    EXPECT_TRUE(controller->hasDatabase());
    EXPECT_FALSE(controller->unmadeDatabasePath());
    // symlink_status() looks at the entry itself without following it. A regular file here means
    // that the link was replaced, not that its target was created.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dangling)));
}

TEST_F(MLControllerTest, OpeningListsPlaylistsAndLoadsTracksInTheSavedOrder)
{
    seed();
    config_.mediaLibrary.sortType = "artist";
    auto controller = openController();
    // By artist the order is Xu, Yan, Zed, which gives Charlie, Alpha, Bravo. Title order would
    // begin with Alpha, so the saved setting was really used for the first load.
    EXPECT_EQ(titlesOf(songs_->items()), (QStringList{"Charlie", "Alpha", "Bravo"}));
    const MLSidebarModel& model = controller->sideBarView()->sidebarModel();
    // Playlists are children of the section item, so their rows are counted below its index and
    // not at the top level of the model.
    const QModelIndex section = model.indexOf(model.playlistsItem());
    ASSERT_EQ(model.rowCount(section), 2);
    EXPECT_EQ(model.data(model.index(0, 0, section)).toString(), "Mixed");
    EXPECT_TRUE(songs_->playSelected);
}

TEST_F(MLControllerTest, TypingQuicklyRunsOneSearchForTheWholeText)
{
    seed();
    auto controller = openController();
    const int loadsBefore = songs_->loads;
    songs_->searchQueryDidChange("b");
    songs_->searchQueryDidChange("br");
    songs_->searchQueryDidChange("bra");
    // All three texts arrive before the event loop runs again, so no search has started yet.
    EXPECT_EQ(controller->searchQueryCache(), std::nullopt) << "the cache changes only when the search runs";
    waitForTracks(*controller);
    // Draining the background work and the pending events gives searches for "b" or "br" the
    // chance to show up, which would raise the count by more than one.
    controller->waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(songs_->loads, loadsBefore + 1);
    EXPECT_EQ(controller->searchQueryCache(), QString("bra"));
    EXPECT_EQ(titlesOf(songs_->items()), QStringList{"Bravo"});
}

TEST_F(MLControllerTest, OnlyTheNewestLoadIsShown)
{
    seed();
    auto controller = openController();
    const int loadsBefore = songs_->loads;
    // The second request is made before the first can deliver its result. Whichever query finishes
    // first, the result for Alpha must be dropped, so just one load reaches the pane.
    controller->loadTracks(QString("Alpha"));
    controller->loadTracks(QString("Charlie"));
    controller->waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(songs_->loads, loadsBefore + 1);
    EXPECT_EQ(titlesOf(songs_->items()), QStringList{"Charlie"});
}

TEST_F(MLControllerTest, ALargeLibraryShowsItsFirstRowsBeforeTheWhole)
{
    // One full page and 44 rows more, so the list can't be complete after the first page.
    const std::size_t total = MLController::firstRowsShown + 44;
    {
        MLDatabase db(path_);
        std::vector<MLTrackItem> many;
        // The numbers are padded to four digits so that title order equals numeric order. Without
        // padding "Song 10" would sort before "Song 2".
        for (std::size_t i = 0; i < total; ++i)
            many.push_back(makeTrack(QString("/music/%1.mp3").arg(i), QString("Song %1").arg(i, 4, 10, QChar('0'))));
        db.tracks().saveTracks(many, false);
    }
    auto controller = makeController();
    QSignalSpy whole(controller.get(), &MLController::tracksShown);
    ASSERT_TRUE(controller->openDatabase(path_));
    ASSERT_TRUE(whole.wait(10000));
    controller->waitForBackgroundWork();
    QCoreApplication::processEvents();
    // The signal stands for the complete list, so the first page must not raise it. Tests that
    // wait for it can rely on having all rows.
    EXPECT_EQ(whole.count(), 1) << "shown once, when the whole list is there";
    EXPECT_EQ(songs_->shown, std::vector<std::size_t>{MLController::firstRowsShown});
    EXPECT_EQ(songs_->extended, std::vector<std::size_t>{total});
    // Compared with a fresh read of the file in the same order. This would show a row lost or
    // doubled where the first page meets the rest.
    EXPECT_EQ(songs_->items().records(),
              MLDatabase(path_).tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true));

    // A search that finds fewer rows than a page is read once.
    songs_->shown.clear();
    songs_->extended.clear();
    // With four digits this text fits "Song 0010" to "Song 0019", which are ten titles.
    controller->loadTracks(QString("Song 001"));
    waitForTracks(*controller);
    controller->waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(songs_->shown, std::vector<std::size_t>{10});
    EXPECT_TRUE(songs_->extended.empty());
}

TEST_F(MLControllerTest, SortChangesReloadWithTheSearchAndReachTheSettingsAtSave)
{
    seed();
    auto controller = openController();
    // All three titles contain an "a", so the search hides nothing and the next list shows the
    // order by itself: artists descending are Zed, Yan, Xu.
    songs_->searchQueryDidChange("a");
    waitForTracks(*controller);
    songs_->reloadDataWithSorting(MLSortType::artist, false);
    waitForTracks(*controller);
    EXPECT_EQ(titlesOf(songs_->items()), (QStringList{"Bravo", "Alpha", "Charlie"}));
    // The sort type and direction come from the controller, while the column order is asked from
    // the pane at this moment.
    controller->saveConfig();
    EXPECT_EQ(config_.mediaLibrary.sortType, "artist");
    EXPECT_FALSE(config_.mediaLibrary.sortAscending);
    EXPECT_EQ(config_.mediaLibrary.sortOrder, (std::map<QString, std::int64_t>{{"title", 0}, {"artist", 1}}));
}

TEST_F(MLControllerTest, SidebarSelectionsSwitchPanesAndReloadOnlyWhatChanged)
{
    seed();
    auto controller = openController();
    MLSidebarView& sidebar = *controller->sideBarView();
    const int trackLoads = songs_->loads;

    sidebar.selectItemHandler(MLSidebarViewItemType::of(Kind::audio));
    // Lets a load that was wrongly started arrive before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(songs_->loads, trackLoads) << "Audio while shown reloads nothing";

    sidebar.selectItemHandler(MLSidebarViewItemType::playlist(mixed_, "Mixed"));
    EXPECT_EQ(controller->currentPane(), playlist_);
    // There is no wait here: a playlist's items are in the pane by the time the handler returns,
    // unlike the tracks, which load in the background.
    EXPECT_EQ(playlist_->items().size(), 3u);
    sidebar.selectItemHandler(MLSidebarViewItemType::playlist(mixed_, "Mixed"));
    EXPECT_EQ(playlist_->loads, 2) << "a playlist while shown reloads its items";
    EXPECT_EQ(controller->playlistManager().playlistIdCache(), mixed_);

    sidebar.selectItemHandler(MLSidebarViewItemType::of(Kind::internetRadio));
    EXPECT_EQ(controller->currentPane(), controller->radioView());
    // A section without a pane of its own shows the placeholder view.
    sidebar.selectItemHandler(MLSidebarViewItemType::section("BOOKMARKS"));
    EXPECT_EQ(controller->currentPane(), controller->comingSoonView());

    sidebar.selectItemHandler(MLSidebarViewItemType::of(Kind::audio));
    EXPECT_EQ(controller->currentPane(), songs_);
    waitForTracks(*controller);
    // Coming back from another pane reloads the tracks, and does so once.
    EXPECT_EQ(songs_->loads, trackLoads + 1);
}

TEST_F(MLControllerTest, PlayingAndQueueingReachTheHostButNeverWithNothing)
{
    seed();
    auto controller = openController();
    MLSidebarView& sidebar = *controller->sideBarView();
    // Narrows the shown list to one track, so that playing everything can be told apart from
    // playing what is shown.
    songs_->searchQueryDidChange("Bravo");
    waitForTracks(*controller);
    host_.calls.clear();

    songs_->playSelected({"/music/a.mp3"}, 0);
    songs_->enqueueSelected({"/music/b.mp3"});
    songs_->playSelected({}, std::nullopt);
    songs_->enqueueSelected({});
    sidebar.playPlaylist(mixed_);
    sidebar.enqueuePlaylist(mixed_);
    sidebar.playPlaylist(empty_);
    sidebar.playAll(); // the search is not applied; title order
    const QStringList mixed{"http://radio.example/a", "/bare/file.ogg", "/music/a.mp3"};
    const QStringList all{"/music/a.mp3", "/music/b.mp3", "http://stream.example/live"};
    // Five requests carry something and lead to eight calls: each play is a "replace" followed by
    // "play", each enqueue a single "add". The two empty selections and the empty playlist leave
    // no trace. A chosen row is passed on as the index of "play", otherwise the index stays empty.
    const std::vector<RecordingHost::Call> expected{
        {"replace", {"/music/a.mp3"}, {}},
        {"play", {}, 0},
        {"add", {"/music/b.mp3"}, {}},
        {"replace", mixed, {}},
        {"play", {}, {}},
        {"add", mixed, {}},
        {"replace", all, {}},
        {"play", {}, {}},
    };
    EXPECT_EQ(host_.calls, expected);
}

TEST_F(MLControllerTest, RemovingTracksDeletesOnlyWhatTheHostDeleted)
{
    seed();
    auto controller = openController();
    // The user deletes; the host manages only the second file.
    host_.deleteAnswer = [](const std::map<int, QString>& files) {
        EXPECT_EQ(files.size(), 2u);
        return std::vector<int>{1};
    };
    std::vector<MLTrackItem> chosen;
    for (const auto& t : songs_->items().records())
        if (t.title != "Charlie")
            chosen.push_back(t);
    songs_->physicallyRemoveSelectedTracksCallback(chosen);
    waitForTracks(*controller);
    EXPECT_EQ(titlesOf(songs_->items()), (QStringList{chosen[0].title.value(), "Charlie"}));

    // Removing from the library alone must not involve the host: if it were asked, the answer
    // function above would find one file instead of two and fail the test.
    songs_->removeSelectedTracksFromLibraryCallback({ids_["Charlie"]});
    waitForTracks(*controller);
    EXPECT_EQ(titlesOf(songs_->items()), QStringList{chosen[0].title.value()});
}

TEST_F(MLControllerTest, RemovingDeadTracksKeepsStreamsAndExistingFiles)
{
    const auto dir = makeTempDir("dead");
    const QString present = qpath(dir / "present.mp3");
    QFile(present).open(QIODevice::WriteOnly);
    {
        MLDatabase db(path_);
        // "gone.mp3" is only named and never created. The stream has no file either, but an
        // address can't be checked on the disk and has to stay.
        db.tracks().saveTracks({makeTrack(present, "Present"), makeTrack(qpath(dir / "gone.mp3"), "Gone"),
                                makeTrack("https://stream.example/x", "Stream")},
                               false);
    }
    auto controller = openController();
    controller->sideBarView()->removeDeadItems();
    waitForTracks(*controller);
    EXPECT_EQ(titlesOf(songs_->items()), (QStringList{"Present", "Stream"}));
}

TEST_F(MLControllerTest, EditingTagsRereadsTheFilesAfterTheEditor)
{
    const auto dir = makeTempDir("edit");
    const fs::path file = AudioFixtures::copy("tagged.flac", dir, "song.flac");
    auto controller = makeController();
    ASSERT_TRUE(controller->openDatabase(path_));
    // Connected before the request, so the end of the import can't be missed.
    QSignalSpy imported(controller.get(), &MLController::importFinished);
    songs_->addFilesCallback({qpath(dir)});
    ASSERT_TRUE(imported.wait(20000));
    waitForTracksUntil(*controller, [&] { return songs_->items().size() == 1; });
    MLTrackItem stored = songs_->items()[0];
    // Changes only the test's copy. If the controller stored the item it was handed instead of
    // reading the file again, this title would turn up in the list.
    stored.title = "Changed in memory only";

    songs_->itemsInfo({stored});
    ASSERT_EQ(host_.calls.size(), 1u);
    EXPECT_EQ(host_.calls[0], (RecordingHost::Call{"edit", {qpath(file)}, {}}));
    ASSERT_TRUE(host_.editCompletion);
    // The host keeps the function it was given, and calling it here stands for closing the editor.
    // The tracks are read again only after that, and the track keeps its id, so playlists that
    // refer to it stay valid.
    host_.editCompletion();
    waitForTracks(*controller);
    ASSERT_EQ(songs_->items().size(), 1u);
    EXPECT_EQ(songs_->items()[0].trackId, stored.trackId);
    EXPECT_NE(songs_->items()[0].title, stored.title) << "read again from the file";

    // Playlist entries that are all addresses open no editor.
    host_.calls.clear();
    // Has only the stored string and no track path, so there is no file whose tags could be
    // edited. An empty selection ends the same way.
    MLPlaylistItem stream;
    stream.item = "http://radio.example/a";
    playlist_->itemsInfo({stream});
    songs_->itemsInfo({});
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(MLControllerTest, ImportsAudioFilesOnceAndShowsProgressOnlyAboveAHundredEntries)
{
    const auto small = makeTempDir("hundred");
    const auto large = makeTempDir("hundredone");
    AudioFixtures::copy("tagged.flac", small, "a.flac");
    AudioFixtures::copy("tagged.flac", large, "a.flac");
    // With the audio file this folder has 100 entries, which is still without a panel. The other
    // one gets 100 notes and so 101 entries, one past the limit. The text files count as entries
    // but don't become tracks.
    for (int i = 0; i < 99; ++i)
        QFile(qpath(small / ("note" + std::to_string(i) + ".txt"))).open(QIODevice::WriteOnly);
    for (int i = 0; i < 100; ++i)
        QFile(qpath(large / ("note" + std::to_string(i) + ".txt"))).open(QIODevice::WriteOnly);

    struct ShownPanels : QObject {
        int count = 0;
        // Installed on the application, so it sees a panel being shown without needing a pointer
        // to it. Returning false lets each event go on to its receiver.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && dynamic_cast<ProgressPanel*>(watched))
                ++count;
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    auto controller = openController();
    QSignalSpy imported(controller.get(), &MLController::importFinished);

    struct ImportCase {
        fs::path folder;
        int panels;
        std::size_t tracks;
    };
    // The library is kept between the cases, so the track counts add up: 1, then 2. The last case
    // imports the same folder again and still expects 2, which shows that a known file isn't
    // stored twice.
    for (const ImportCase& c : {ImportCase{small, 0, 1}, ImportCase{large, 1, 2}, ImportCase{large, 1, 2}}) {
        SCOPED_TRACE(c.folder.string());
        shown.count = 0;
        songs_->addFilesCallback({qpath(c.folder)});
        ASSERT_TRUE(imported.wait(20000));
        controller->waitForBackgroundWork();
        // Several rounds, because handling one event can post another. A panel that appears late
        // or is still closing would be noticed by the checks below.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(shown.count, c.panels);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the panel never stays open";
        MLDatabase db(path_);
        EXPECT_EQ(db.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true).size(), c.tracks);
    }
    qApp->removeEventFilter(&shown);
}

// The songs list as the user meets it, over real files imported into a real
// library file: an untagged file shows its name as its title and is found by
// it; the search finds what the shown columns show (genre, year, album);
// hiding a column runs the search again without it, and the hidden columns
// reach the settings and come back with them.
TEST_F(MLControllerTest, SearchLooksInTheShownColumnsAndTheFileName)
{
    const auto folder = makeTempDir("shown-columns");
    AudioFixtures::copy("tagged.flac", folder, "a.flac"); // genre Rock, date 2001-02-03, album Album
    fs::copy_file(AudioFixtures::tone("flac", 0.5), folder / "Track_04 (live).flac");
    // Without panes passed in, the controller builds the program's own, so the test works on the
    // real table and the real search field.
    auto controller = std::make_unique<MLController>(host_, config_);
    auto* songs = dynamic_cast<MLSongsView*>(controller->songsView());
    ASSERT_NE(songs, nullptr);
    ASSERT_TRUE(controller->openDatabase(path_));
    QSignalSpy imported(controller.get(), &MLController::importFinished);
    songs->addFilesCallback({qpath(folder)});
    ASSERT_TRUE(imported.wait(20000));
    waitForTracksUntil(*controller, [&] { return songs->numberOfRows() == 2; });

    auto shownTitles = [&] {
        QStringList titles;
        for (int row = 0; row < songs->numberOfRows(); ++row)
            titles << songs->tableView()->model()->index(row, MLSongsView::title).data().toString();
        titles.sort(); // the order is the machine's locale's
        return titles;
    };
    // Given as UTF-8 bytes, so the comparison doesn't depend on the encoding the source is
    // compiled with.
    const QString tagged = QString::fromUtf8("T\xC3\xAFtle \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(shownTitles(), (QStringList{"Track_04 (live)", tagged}));

    // Types into the field as a user would and waits until the controller has taken over the whole
    // text, then drains what is left so that the rows belong to this search. If the text equals
    // that of the last search the wait ends at once, so consecutive calls should use different
    // texts.
    auto search = [&](const QString& text) {
        songs->searchField()->clear();
        QTest::keyClicks(songs->searchField(), text);
        waitForTracksUntil(*controller, [&] { return controller->searchQueryCache() == text; });
        controller->waitForBackgroundWork();
        QCoreApplication::processEvents();
        return shownTitles();
    };
    EXPECT_EQ(search("rock"), QStringList{tagged});
    EXPECT_EQ(search("2001-02"), QStringList{tagged});
    EXPECT_EQ(search("album"), QStringList{tagged});
    EXPECT_EQ(search("track_0"), QStringList{"Track_04 (live)"});
    EXPECT_EQ(search("a.fl"), QStringList{tagged}); // the file's name
    EXPECT_EQ(search("_"), QStringList{"Track_04 (live)"}); // no wildcard

    EXPECT_EQ(search("rock"), QStringList{tagged});
    // No key is pressed here. The rows can only drop to zero because hiding the column runs the
    // present search for "rock" again, now without the genre.
    songs->setColumnShown(MLSongsView::genre, false);
    waitForTracksUntil(*controller, [&] { return songs->numberOfRows() == 0; });
    // The hidden genre is in the settings before saveConfig() is called. After saving, album comes
    // before genre although it was hidden later, so the list doesn't follow the order of hiding.
    EXPECT_EQ(config_.mediaLibrary.hiddenColumns, std::vector<QString>{"genre"});
    songs->setColumnShown(MLSongsView::album, false);
    EXPECT_EQ(search("album"), QStringList{});
    controller->saveConfig();
    EXPECT_EQ(config_.mediaLibrary.hiddenColumns, (std::vector<QString>{"album", "genre"}));
    // The first controller is gone before the second is made, so the hidden columns can have come
    // only from config_.
    controller.reset();

    MLController again(host_, config_);
    auto* restored = dynamic_cast<MLSongsView*>(again.songsView());
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->isColumnShown(MLSongsView::genre));
    EXPECT_FALSE(restored->isColumnShown(MLSongsView::album));
    EXPECT_TRUE(restored->isColumnShown(MLSongsView::title));
}

// "Add to Library..." from the tracks' context menu: the dialog chooses
// files and folders together, or the folder shown when nothing is chosen,
// and they are imported as a drop is.
TEST_F(MLControllerTest, AddToLibraryImportsTheChosenFilesAndFolders)
{
    const auto dir = makeTempDir("addtolibrary");
    fs::create_directories(dir / "album");
    AudioFixtures::copy("tagged.flac", dir / "album", "one.flac");
    AudioFixtures::copy("tagged.flac", dir / "album", "two.flac");
    AudioFixtures::copy("tagged.flac", dir, "loose.flac");
    AudioFixtures::copy("tagged.flac", dir, "left.flac");
    auto controller = openController();
    QSignalSpy imported(controller.get(), &MLController::importFinished);

    struct Case {
        const char* what;
        QStringList chosen;
        std::set<QString> stored; // paths relative to the folder
    };
    const Case cases[] = {
        {"a folder and a file", {"album", "loose.flac"}, {"album/one.flac", "album/two.flac", "loose.flac"}},
        {"nothing chosen: the folder shown", {}, {"album/one.flac", "album/two.flac", "loose.flac", "left.flac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(songs_->addToLibraryCallback);
        songs_->addToLibraryCallback();
        MLAddToLibraryDialog* dialog = controller->addToLibraryDialog();
        ASSERT_NE(dialog, nullptr);
        songs_->addToLibraryCallback(); // a second ask raises the same dialog
        EXPECT_EQ(controller->addToLibraryDialog(), dialog);
        dialog->setDirectory(qpath(dir));
        // The folder's listing is read in the background.
        ASSERT_TRUE(waitUntil([&] {
            dialog->selectEntries(c.chosen);
            return c.chosen.isEmpty() ||
                   dialog->findChild<QListView*>("listView")->selectionModel()->selectedRows().size() ==
                       c.chosen.size();
        }));
        dialog->accept();
        ASSERT_TRUE(imported.wait(20000));
        controller->waitForBackgroundWork();
        MLDatabase db(path_);
        // A set shows which paths are stored, not how often. Paths outside the folder are left
        // out, and the rest are compared relative to it because the temporary folder's name
        // varies.
        std::set<QString> stored;
        for (const auto& track : db.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true)) {
            if (track.filePath.startsWith(qpath(dir)))
                stored.insert(QDir(qpath(dir)).relativeFilePath(track.filePath));
        }
        EXPECT_EQ(stored, c.stored);
        // The dialog goes away some time after it was accepted. Waiting for that also makes sure
        // that the next case gets a new dialog and not this one.
        EXPECT_TRUE(waitUntil([&] { return controller->addToLibraryDialog() == nullptr; })) << "the dialog closes";
    }
}

TEST_F(MLControllerTest, PlaylistsAreCreatedRenamedAndDeletedThroughTheNameAlert)
{
    seed();
    auto controller = openController();
    MLSidebarView& sidebar = *controller->sideBarView();
    const auto answer = &MLControllerTest::answerName;
    // Asks the controller's playlist manager and not the sidebar, so the stored playlists and the
    // rows shown are checked separately.
    const auto names = [&] {
        QStringList list;
        for (const auto& p : controller->playlistManager().allPlaylistsCallback()())
            list << p.name;
        return list;
    };
    {
        // Confirms the alert with an empty name. Like the cancelled alert after it, this must
        // leave the playlists as they were.
        auto driver = answer("");
        songs_->createPlaylistWithItems({ids_["Alpha"]}, {});
    }
    {
        auto driver = answer(nullptr);
        sidebar.createNewPlaylistHandler({}, {});
    }
    EXPECT_EQ(names(), (QStringList{"Mixed", "Empty"}));
    {
        auto driver = answer("Picked");
        songs_->createPlaylistWithItems({ids_["Alpha"], ids_["Bravo"]}, {});
    }
    EXPECT_EQ(names(), (QStringList{"Mixed", "Empty", "Picked"}));
    {
        auto driver = answer("Renamed");
        sidebar.renamePlaylistHandler(mixed_, "Mixed");
    }
    sidebar.deletePlaylistHandler(empty_);
    // The renamed playlist keeps its place at the front. With one created and one deleted there
    // are two again, and the sidebar has to agree without being reloaded by the test.
    EXPECT_EQ(names(), (QStringList{"Renamed", "Picked"}));
    const MLSidebarModel& model = sidebar.sidebarModel();
    EXPECT_EQ(model.rowCount(model.indexOf(model.playlistsItem())), 2);
}

TEST_F(MLControllerTest, DropsOntoAPlaylistAppendWithoutRefreshingThePane)
{
    seed();
    auto controller = openController();
    MLSidebarView& sidebar = *controller->sideBarView();
    sidebar.selectItemHandler(MLSidebarViewItemType::playlist(empty_, "Empty"));
    const int loads = playlist_->loads;
    // When track ids are given, the strings passed beside them are not stored. The next call has
    // no ids, so there its string becomes the entry.
    sidebar.addToPlaylistHandler(empty_, {ids_["Bravo"], ids_["Alpha"]}, {"ignored"});
    sidebar.addToPlaylistHandler(empty_, {}, {"http://radio.example/z"});
    // The pane is showing this very playlist, so a refresh would have been noticed here.
    EXPECT_EQ(playlist_->loads, loads);
    MLDatabase db(path_);
    QStringList stored;
    // An entry for a track has a path, while an entry for an address has only its stored string.
    // The order is that of the drops, with Bravo before Alpha, and not that of the titles.
    for (const auto& item : db.playlists().playlistItems(empty_))
        stored << item.path.value_or(item.item.value_or(""));
    EXPECT_EQ(stored, (QStringList{"/music/b.mp3", "/music/a.mp3", "http://radio.example/z"}));
}

TEST_F(MLControllerTest, PlaylistPaneChangesAreStored)
{
    seed();
    auto controller = openController();
    controller->sideBarView()->selectItemHandler(MLSidebarViewItemType::playlist(mixed_, "Mixed"));
    ASSERT_EQ(playlist_->items().size(), 3u);
    // The pane moved its last row to the top.
    auto& rows = playlist_->mutableItems();
    // Rotating by one over reverse iterators moves the last element to the front and shifts the
    // others down: radio address, bare file, Alpha becomes Alpha, radio address, bare file.
    std::rotate(rows.rbegin(), rows.rbegin() + 1, rows.rend());
    playlist_->updateItemsPositionsCallback();
    // Leaving the playlist and choosing it again makes the pane load its items from the library.
    // Without this the check would only see the order the test itself made.
    controller->sideBarView()->selectItemHandler(MLSidebarViewItemType::section("BOOKMARKS"));
    controller->sideBarView()->selectItemHandler(MLSidebarViewItemType::playlist(mixed_, "Mixed"));
    ASSERT_EQ(playlist_->items().size(), 3u);
    EXPECT_EQ(playlist_->items()[0].path, QString("/music/a.mp3"));

    // Row 1 is the radio address after the move, so Alpha and the bare file remain. Entries are
    // removed by their own item id and not by track, since an address has no track.
    playlist_->removeSelected({playlist_->items()[1].itemId});
    ASSERT_EQ(playlist_->items().size(), 2u);
    EXPECT_EQ(playlist_->items()[0].path, QString("/music/a.mp3"));
    EXPECT_EQ(playlist_->items()[1].item, QString("/bare/file.ogg"));

    const auto dir = makeTempDir("addfiles");
    AudioFixtures::copy("tagged.flac", dir, "x.flac");
    QFile(qpath(dir / "notes.txt")).open(QIODevice::WriteOnly);
    playlist_->addFilesCallback({qpath(dir)});
    // The text file is skipped and the audio file is added at the end. It is stored as a plain
    // path string, and the pane has been reloaded by the time the callback returns.
    ASSERT_EQ(playlist_->items().size(), 3u);
    EXPECT_EQ(playlist_->items()[2].item, qpath(dir / "x.flac"));
}

TEST_F(MLControllerTest, AppliesTheStyleToEveryPart)
{
    auto controller = makeController();
    MLStyle style = MLMapper::builtInStyle();
    // The two colours differ from each other and are unlikely in a built-in style, so finding them
    // in a part shows that this style reached it.
    style.dividerColor = QColor(1, 2, 3);
    style.textColor = QColor(4, 5, 6);
    controller->applyStyle(style);
    EXPECT_EQ(controller->mlView()->divColor(), QColor(1, 2, 3));
    EXPECT_EQ(controller->sideBarView()->style().textColor, QColor(4, 5, 6));
    EXPECT_EQ(songs_->styled, QColor(4, 5, 6));
    EXPECT_EQ(controller->comingSoonView()->style().textColor, QColor(4, 5, 6));
    EXPECT_EQ(controller->comingSoonView()->label()->font().pixelSize(), 16);
    EXPECT_EQ(radio_->style().textColor, QColor(4, 5, 6));
    // Checks a widget inside the pane as well, since storing the style alone would not change how
    // the field is drawn.
    EXPECT_EQ(radio_->searchField()->palette().color(QPalette::Text), QColor(4, 5, 6));
}

TEST_F(MLControllerTest, TheRadioPaneAsksForCountriesWhenFirstShownAndPlaysThroughTheHost)
{
    seed();
    auto controller = openController();
    ASSERT_EQ(controller->radioView(), radio_);
    MLSidebarView& sidebar = *controller->sideBarView();
    EXPECT_FALSE(radio_->hasClient());
    // The directory fails here: the pop-up keeps only its empty item, and
    // the stations are still asked for.
    QSignalSpy countries(radio_, &MLRadioView::countriesShown);
    QSignalSpy stations(radio_, &MLRadioView::stationsShown);
    sidebar.selectItemHandler(MLSidebarViewItemType::of(Kind::internetRadio));
    EXPECT_EQ(controller->currentPane(), radio_);
    ASSERT_TRUE(countries.wait(10000));
    // The stations may have arrived while the countries were awaited. Then wait() would look for a
    // second signal and run out, so the count is checked first.
    ASSERT_TRUE(stations.count() > 0 || stations.wait(10000));
    EXPECT_EQ(radio_->countriesButton()->count(), 1);

    host_.calls.clear();
    radio_->playSelected({"http://radio.example/a"}, std::nullopt);
    radio_->enqueueSelected({"http://radio.example/b"});
    const std::vector<RecordingHost::Call> expected{
        {"replace", {"http://radio.example/a"}, {}}, {"play", {}, {}}, {"add", {"http://radio.example/b"}, {}}};
    EXPECT_EQ(host_.calls, expected);
    ASSERT_TRUE(radio_->allPlaylists);
    EXPECT_EQ(radio_->allPlaylists().size(), 2u);
    EXPECT_TRUE(radio_->createPlaylistWithItems);
    ASSERT_TRUE(radio_->addItemsToPlaylist);
    // The pane has no tracks to refer to, so a station is stored in the playlist by its address
    // alone.
    radio_->addItemsToPlaylist(empty_, {}, {"http://radio.example/c"});
    MLDatabase db(path_);
    const auto items = db.playlists().playlistItems(empty_);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item, QString("http://radio.example/c"));
}

// The library window opens on the songs: the radio pane is made when it
// is first shown, styled and wired as the panes made with the window.
TEST_F(MLControllerTest, TheRadioPaneIsMadeWhenFirstShown)
{
    seed();
    songs_ = new TestSongsPane;
    playlist_ = new TestPlaylistPane;
    int made = 0;
    MLController::Panes panes{songs_, playlist_, nullptr, {}};
    // Also sets radio_, so the test can reach the pane once the controller has asked for it. The
    // counter shows when this happens and how often.
    panes.makeRadio = [&] {
        ++made;
        radio_ = new MLRadioView(MLRadioView::Options{unreachableDirectory()});
        return radio_;
    };
    auto controller = std::make_unique<MLController>(host_, config_, panes);
    QSignalSpy shown(controller.get(), &MLController::tracksShown);
    ASSERT_TRUE(controller->openDatabase(path_));
    ASSERT_TRUE(shown.wait(10000));
    MLStyle style = MLMapper::builtInStyle();
    style.textColor = QColor(4, 5, 6);
    // Applied while there is no radio pane. The controller has to keep the style for the pane it
    // makes later, which is checked further down.
    controller->applyStyle(style);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(controller->radioView(), nullptr);
    EXPECT_TRUE(controller->view()->findChildren<MLRadioView*>().isEmpty());

    // Selecting the radio makes the pane within the handler, so its style, its requests and the
    // playlists can be checked without waiting.
    MLSidebarView& sidebar = *controller->sideBarView();
    sidebar.selectItemHandler(MLSidebarViewItemType::of(Kind::internetRadio));
    ASSERT_EQ(made, 1);
    EXPECT_EQ(controller->radioView(), radio_);
    EXPECT_EQ(controller->currentPane(), radio_);
    EXPECT_EQ(radio_->style().textColor, QColor(4, 5, 6));
    host_.calls.clear();
    ASSERT_TRUE(radio_->playSelected);
    radio_->playSelected({"http://radio.example/a"}, std::nullopt);
    ASSERT_TRUE(radio_->allPlaylists);
    EXPECT_EQ(radio_->allPlaylists().size(), 2u);
    const std::vector<RecordingHost::Call> expected{{"replace", {"http://radio.example/a"}, {}}, {"play", {}, {}}};
    EXPECT_EQ(host_.calls, expected);

    // Going away and back must show the same pane again and not make a second one.
    sidebar.selectItemHandler(MLSidebarViewItemType::of(Kind::audio));
    sidebar.selectItemHandler(MLSidebarViewItemType::of(Kind::internetRadio));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(controller->currentPane(), radio_);
}

TEST_F(MLControllerTest, AContentViewDeletedByItsWindowIsBuiltAgainInTheSameState)
{
    seed();
    auto controller = openController();
    MLStyle style = MLMapper::builtInStyle();
    style.dividerColor = QColor(9, 8, 7);
    controller->applyStyle(style);
    // This load is still running when the view is deleted. Its result arrives in the event loop
    // below, when the panes it was meant for no longer exist, and must not touch them.
    controller->loadTracks(std::nullopt); // a load on its way
    delete controller->view();
    controller->waitForBackgroundWork();
    QCoreApplication::processEvents();
    // Has to work while there is no view, although the column order is otherwise asked from the
    // pane.
    controller->saveConfig();
    controller->sideBarView(); // nothing is touched until the view is asked for

    // Connected before view(), because rebuilding the view is what starts the new load.
    QSignalSpy shown(controller.get(), &MLController::tracksShown);
    QWidget* again = controller->view();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(controller->mlView()->divColor(), QColor(9, 8, 7));
    const MLSidebarModel& model = controller->sideBarView()->sidebarModel();
    EXPECT_EQ(model.rowCount(model.indexOf(model.playlistsItem())), 2);
    // songs_ still points at the pane of the first view, so from here on the panes are asked from
    // the controller.
    EXPECT_TRUE(controller->songsView()->playSelected);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(controller->songsView()->items().size(), 3u);
}

TEST_F(MLControllerTest, RowsDraggedFromTheTracksTableOntoASidebarPlaylistAreStoredAsTracks)
{
    seed();
    MLController controller(host_, config_);
    QSignalSpy shown(&controller, &MLController::tracksShown);
    ASSERT_TRUE(controller.openDatabase(path_));
    ASSERT_TRUE(shown.wait(10000));
    auto* songs = dynamic_cast<MLSongsView*>(controller.songsView());
    ASSERT_NE(songs, nullptr) << "the program's tracks pane is the tracks table";
    // Made when first asked for, wired as the other panes were.
    ASSERT_NE(dynamic_cast<MLPlaylistView*>(controller.playlistView()), nullptr);
    EXPECT_TRUE(controller.playlistView()->playSelected);
    EXPECT_TRUE(controller.playlistView()->updateItemsPositionsCallback);
    ASSERT_EQ(songs->numberOfRows(), 3);

    // The view needs a size and has to be shown for the sidebar to lay out its rows. Only then
    // does visualRect() give a position that leads to the playlist.
    controller.view()->resize(600, 400);
    controller.view()->show();
    MLSidebarView& sidebar = *controller.sideBarView();
    const MLSidebarModel& model = sidebar.sidebarModel();
    const QModelIndex target = model.index(1, 0, model.indexOf(model.playlistsItem()));
    ASSERT_EQ(model.data(target).toString(), "Empty");
    const QPoint pos = sidebar.visualRect(target).center();

    // Row 2 comes before row 0 on purpose. Every later check expects Charlie before Alpha, so
    // sorting the rows anywhere on the way would be noticed. The caller owns the returned data.
    std::unique_ptr<QMimeData> mime(songs->mimeDataForRows({2, 0}));
    ASSERT_TRUE(mime);
    // Dropped on a play queue, the same rows are their paths in drag order.
    EXPECT_EQ(controller.droppedRows(*mime),
              (QStringList{QStringLiteral("http://stream.example/live"), QStringLiteral("/music/a.mp3")}));
    EXPECT_EQ(songs->items()[2].filePath, QStringLiteral("http://stream.example/live"));
    // Qt sends a drag as enter, move and drop, and an item view takes these events on its
    // viewport. All three use the same data and position, and the accepted drop shows that the
    // sidebar took the rows.
    QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(sidebar.viewport(), &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(sidebar.viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(sidebar.viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());

    MLDatabase db(path_);
    std::vector<std::optional<std::int64_t>> stored;
    for (const auto& item : db.playlists().playlistItems(empty_))
        stored.push_back(item.trackId);
    // The entries carry track ids, so the rows were stored as tracks. This holds for Charlie too,
    // whose path is an address and could have been stored as a string.
    EXPECT_EQ(stored, (std::vector<std::optional<std::int64_t>>{songs->items()[2].trackId, songs->items()[0].trackId}));
}

TEST_F(MLControllerTest, DroppedRowsAreReadOnlyFromValidLibraryData)
{
    auto controller = makeController();
    LogCapture capture;
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.mp3"))});
    EXPECT_FALSE(controller->droppedRows(files));
    EXPECT_FALSE(capture.containsError("Can't read the dropped library rows")) << "plain files are no error";

    // The first has a known source but a list where the url belongs, the second has no source, and
    // the third isn't JSON. Unlike plain files, these claim the library's own format, so refusing
    // them is logged.
    for (const char* bytes : {"{\"source\":\"radio\",\"items\":[{\"url\":[]}]}", "{\"items\":[]}", "nope"}) {
        QMimeData bad;
        bad.setData(MLClipboardCodec::mimeType(), bytes);
        EXPECT_FALSE(controller->droppedRows(bad)) << bytes;
    }
    EXPECT_TRUE(capture.containsError("Can't read the dropped library rows"));

    MLClipboardCodec::Payload payload;
    payload.source = MLClipboardCodec::Source::radio;
    // This data is well formed, but its only address has a scheme that a queue doesn't take. With
    // no path left the result is empty, as for foreign data. Once a playable station is added,
    // only that station is returned.
    payload.items = {{std::nullopt, {}, QStringLiteral("mailto:someone@example.org")}};
    QMimeData unplayable;
    MLClipboardCodec::write(unplayable, payload);
    EXPECT_FALSE(controller->droppedRows(unplayable));
    payload.items.push_back({std::nullopt, {}, QStringLiteral("https://radio.example/a")});
    QMimeData stations;
    MLClipboardCodec::write(stations, payload);
    EXPECT_EQ(controller->droppedRows(stations), QStringList{QStringLiteral("https://radio.example/a")});
}

TEST_F(MLControllerTest, CallbacksDoNothingOnceTheControllerIsGone)
{
    seed();
    auto controller = openController();
    // Copies of the handlers outlive the controller and the panes they were taken from. They have
    // to notice that the controller is gone, because a queued event could still call one.
    const auto play = songs_->playSelected;
    const auto selectItem = controller->sideBarView()->selectItemHandler;
    controller.reset();
    play({"/music/a.mp3"}, std::nullopt);
    selectItem(MLSidebarViewItemType::of(Kind::internetRadio));
    EXPECT_TRUE(host_.calls.empty());
}

// The font files mapped into this process.
QStringList mappedFontFiles()
{
    // Exists on Linux. If it can't be read the result is an empty list, which the caller treats as
    // a failure and not as "no bold font".
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The columns before the file name contain no slash, so the first one starts the path.
        // Mappings without a file have none and are skipped.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString file = QString::fromLocal8Bit(line.mid(slash));
        const QString lower = file.toLower();
        const bool font = lower.endsWith(u".ttf") || lower.endsWith(u".otf") || lower.endsWith(u".ttc") ||
                          lower.endsWith(u".t1") || lower.endsWith(u".pfb");
        // A file can be mapped in several pieces, each with a line of its own, so it is added only
        // once.
        if (font && !files.contains(file))
            files.append(file);
    }
    return files;
}

// Nothing in the library window is bold. Qt's headers measure their titles
// in bold as a font changes, even a header never shown; a face loaded only
// for that stays loaded all along.
TEST_F(MLControllerTest, TheLibraryWindowDrawsWithoutLoadingABoldFace)
{
    seed();
    // Only the radio is replaced, to keep it off the network. The songs and playlist panes are the
    // program's own, since their headers are what this test is about.
    MLController::Panes panes;
    panes.makeRadio = [] { return new MLRadioView(MLRadioView::Options{unreachableDirectory()}); };
    MLController controller(host_, config_, panes);
    QSignalSpy shown(&controller, &MLController::tracksShown);
    ASSERT_TRUE(controller.openDatabase(path_));
    ASSERT_TRUE(shown.wait(10000));
    controller.applyStyle(MLMapper::builtInStyle());
    QWidget& view = *controller.view();
    view.resize(481, 314);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Draws the whole view, so the faces its text needs have been loaded before the mappings are
    // read.
    const QImage drawn = view.grab().toImage();
    ASSERT_FALSE(drawn.isNull());
    const QStringList fonts = mappedFontFiles();
    // An empty list would let the loop below pass without having looked at a single font.
    ASSERT_FALSE(fonts.isEmpty()) << "the window drew its text with no font file";
    for (const QString& file : fonts)
        EXPECT_FALSE(QFileInfo(file).fileName().contains(u"bold", Qt::CaseInsensitive)) << file.toStdString();
}

} // namespace
} // namespace kavio::test
