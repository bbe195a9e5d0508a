// SPDX-License-Identifier: GPL-3.0-or-later
// The host commands that open panels, driven as a user would under the
// offscreen platform: what the chosen files, folders, playlists and
// addresses do to the real play queue, the save panel writing each format,
// the search panel starting the chosen entry, stream information following
// a local stream, the tag editor for the selection and the context menu.
#include "HostTestKit.h"
#include "app/CoreHostCommands.h"
#include "dialogs/OnlineInfoPanel.h"
#include "dialogs/OnlineInfoPanelView.h"
#include "dialogs/OpenPanel.h"
#include "dialogs/PanelDriver.h"
#include "dialogs/SavePanelAccessoryView.h"
#include "dialogs/SearchItemPanel.h"
#include "dialogs/SearchItemPanelView.h"
#include "dialogs/UrlPanel.h"
#include "dialogs/UrlPanelView.h"
#include "platform/DispatchQueue.h"
#include "platform/StringTable.h"
#include "tageditor/MetadataPanel.h"
#include "tageditor/MetadataPanelView.h"
#include "fixtures/audio/AudioFixtures.h"
#include "tags/TagLibWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace kavio::test {
namespace {

// Stands in for the file manager: records what is to be revealed.
class RecordingFileServices : public CoreApiFileServices {
public:
    // Reports nothing as deleted, whatever it is given, so no command in these tests can lose a
    // file through it.
    std::vector<int> deleteFiles(const std::map<int, QString>&) override { return {}; }
    void showInFinder(const QStringList& paths) override { revealed.push_back(paths); }
    // One entry per call, empty lists included, so a test can tell a call with nothing to show
    // from no call.
    std::vector<QStringList> revealed;
};

class CoreHostCommandsTest : public HostTest {
protected:
    // Native file dialogs would be out of reach for the tests. With Qt's own, every panel is a
    // widget whose children can be found, typed into and clicked.
    static void SetUpTestSuite() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void SetUp() override
    {
        HostTest::SetUp();
        // The same host, with a file manager that only records.
        host->setDelegate(nullptr);
        // The new host is built completely before the assignment destroys the old one, so both
        // exist for a moment. That is why the delegate is detached from the old host first and
        // attached to the new one afterwards.
        host = std::make_unique<CoreApi>(*engine, config, *queue, nullptr, plugins, plugins.skinExtensions(),
                                         *playlistApi, files);
        host->setDelegate(delegate.get());
        // The commands are built on this host, so they come after the swap; made earlier, they
        // would refer to the destroyed one.
        commands = std::make_unique<CoreHostCommands>(*host);
        host->setHostCommands(commands.get());
    }
    void TearDown() override
    {
        // The host is given a plain pointer to the commands, so it is cleared before they are
        // destroyed, and both happen before the base class takes down the rest.
        host->setHostCommands(nullptr);
        commands.reset();
        HostTest::TearDown();
    }

    QStringList paths() const
    {
        QStringList out;
        queue->queue().sync([] {}); // the count answers at once while a fill runs
        for (int i = 0; i < queue->count(); ++i)
            out << queue->item(i)->path;
        return out;
    }
    // Entries with titles and two seconds each, as a restored queue has them.
    void fillTitled(const std::vector<std::pair<QString, QString>>& titleAndPath)
    {
        // The titles and durations are set by hand, so the tests that search or save know the
        // exact text to expect without depending on tags in the files.
        std::vector<PlaylistItem> items;
        for (const auto& [title, path] : titleAndPath) {
            PlaylistItem item(path);
            item.title = title;
            item.duration = 2;
            items.push_back(item);
        }
        queue->appendRestoredItems(std::move(items));
    }
    // Replaces the selection. The indexes may come in any order, which the context menu test uses
    // to show that the commands follow queue order and not the order of selecting.
    void select(std::initializer_list<int> indexes)
    {
        queue->deselectAll();
        for (int i : indexes)
            queue->setSelected(true, i);
    }
    // Finds a menu action by its object name, which is the key of its title, and so does not
    // depend on the language. The result is null when no action has that name.
    QAction* contextAction(const char* key) const
    {
        return commands->contextMenu()->findChild<QAction*>(QString::fromLatin1(key));
    }
    static QString text(const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); }

    RecordingFileServices files;
    std::unique_ptr<CoreHostCommands> commands;
    // The framework makes a new fixture object for each test, so this initializer runs once per
    // test, before SetUp.
    std::filesystem::path dir = makeTempDir("commands");
};

// Types `names` (each quoted, relative to `folder`) into the open panel and confirms.
void chooseIn(QWidget* modal, const std::filesystem::path& folder, const QStringList& names)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(folder.string()));
    QStringList quoted;
    for (const QString& name : names)
        quoted << '"' + name + '"';
    // A single name is typed as it is. Several go in as "a.wav" "b.wav", each in quotes and
    // separated by a space, the form in which Qt's file dialog reads more than one name.
    chooseFile(modal, names.size() == 1 ? names.front() : quoted.join(' '));
}

TEST_F(CoreHostCommandsTest, OpenAndAddFilesReachTheQueue)
{
    // A character counts as its code here: 'a' is 97, so the three files are made with 397, 398
    // and 399 and differ from one another.
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        std::filesystem::copy_file(toneFile(1, 300 + name[0]), dir / name);
    const QString a = q(dir / "a.wav"), b = q(dir / "b.wav"), c = q(dir / "c.wav");
    const QString existing = q(toneFile(1, 900));
    fill({existing});
    queue->setActiveIndex(0);

    // Add: appended after what is there, the active entry unchanged.
    {
        // The command blocks while its modal panel is open, so what the user does has to be set up
        // before the command is called. The driver runs this function on the panel that appears,
        // and runs() tells how often that happened.
        PanelDriver driver([&](QWidget* modal) {
            auto* panel = dynamic_cast<OpenPanel*>(modal);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->windowTitle(), text("AddFilesTitleKey"));
            EXPECT_EQ(panel->allowedFileTypes(), host->supportedExtensions());
            EXPECT_TRUE(panel->allowsMultipleSelection());
            chooseIn(modal, dir, {"a.wav", "b.wav", "c.wav"});
        });
        host->hostCommands().openFiles(false);
        EXPECT_EQ(driver.runs(), 1);
    }
    EXPECT_EQ(paths(), (QStringList{existing, a, b, c}));
    // The active index was set to 0 before the command, so this shows that appending leaves it
    // alone.
    EXPECT_EQ(queue->activeIndex(), 0);

    // Open: the queue is replaced, the first entry active, nothing plays.
    {
        PanelDriver driver([&](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), text("OpenFilesTitleKey"));
            chooseIn(modal, dir, {"b.wav"});
        });
        host->hostCommands().openFiles(true);
    }
    EXPECT_EQ(paths(), QStringList{b});
    EXPECT_EQ(queue->activeIndex(), 0);
    // A stream would be started by the play worker, not inside openFiles. Without this wait the
    // check could pass simply because the worker had not got there yet.
    host->waitForPlayWorker();
    EXPECT_FALSE(engine->hasStream());

    // Cancelled: nothing changes.
    {
        // The command is called with clearing on, so the queue must not be emptied before the user
        // has confirmed: after Escape, b.wav is still there.
        PanelDriver driver([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        host->hostCommands().openFiles(true);
        EXPECT_EQ(driver.runs(), 1);
    }
    EXPECT_EQ(paths(), QStringList{b});
}

TEST_F(CoreHostCommandsTest, OpenAndAddFolderWalkTheFolder)
{
    // One file lies at the top and one in a subfolder, so the expected lists show that the walk
    // goes into subfolders as well.
    const auto music = dir / "music";
    std::filesystem::create_directories(music / "inner");
    std::filesystem::copy_file(toneFile(1, 410), music / "1.wav");
    std::filesystem::copy_file(toneFile(1, 420), music / "inner" / "2.wav");
    const QString existing = q(toneFile(1, 430));

    struct Case {
        bool clear;
        const char* title;
        QStringList expected;
    };
    for (const Case& c :
         {Case{false, "AddFolderTitleKey", {existing, q(music / "1.wav"), q(music / "inner" / "2.wav")}},
          Case{true, "OpenFolderTitleKey", {q(music / "1.wav"), q(music / "inner" / "2.wav")}}}) {
        // Each case starts from the one existing entry again. Adding then gives three paths, the
        // existing one first, and opening gives only the two from the folder.
        queue->clear();
        fill({existing});
        PanelDriver driver([&](QWidget* modal) {
            auto* panel = dynamic_cast<OpenPanel*>(modal);
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->onlyDirectorySelection());
            EXPECT_EQ(panel->windowTitle(), text(c.title));
            chooseFile(modal, q(music));
        });
        host->hostCommands().openFolder(c.clear);
        EXPECT_EQ(driver.runs(), 1);
        EXPECT_EQ(paths(), c.expected) << c.title;
    }
}

TEST_F(CoreHostCommandsTest, OpenPlaylistReplacesTheQueueAndStartsNothing)
{
    const QString one = q(toneFile(3, 510)), two = q(toneFile(3, 520));
    {
        // The block closes the file, and with that flushes it, before the panel and the queue read
        // it.
        QFile f(q(dir / "list.m3u"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#EXTM3U\n#EXTINF:3,One\n" + one + "\n#EXTINF:3,Two\n" + two + "\n").toUtf8());
    }
    fill({q(toneFile(20, 530))});
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    // Something plays before the playlist is opened. The check at the end for no stream thus
    // covers two things: the old stream is stopped, and the new active entry is not started.
    playAndWait(0);
    ASSERT_EQ(host->playbackState().kind, State::Kind::playing);

    PanelDriver driver([&](QWidget* modal) {
        auto* panel = dynamic_cast<OpenPanel*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->allowedFileTypes(), host->playlistFormatExtensions());
        // mid returns an empty list when there are no extensions, so the comparison fails cleanly
        // where first() would be invalid.
        EXPECT_EQ(panel->allowedFileTypes().mid(0, 1), QStringList{"m3u"});
        EXPECT_FALSE(panel->allowsMultipleSelection());
        EXPECT_EQ(panel->windowTitle(), text("OpenPlaylistTitleKey"));
        chooseIn(modal, dir, {"list.m3u"});
    });
    host->hostCommands().openPlaylist();
    EXPECT_EQ(driver.runs(), 1);
    host->waitForPlayWorker();
    EXPECT_EQ(paths(), (QStringList{one, two}));
    // The title can be checked exactly because the playlist itself supplies it, in the #EXTINF
    // line above the second path.
    EXPECT_EQ(queue->item(1)->title, QString("Two"));
    EXPECT_EQ(queue->activeIndex(), 0);
    EXPECT_FALSE(engine->hasStream());
}

TEST_F(CoreHostCommandsTest, TheAddressPanelAddsTheAddressAndKeepsItsHistoryInTheSettings)
{
    fill({q(toneFile(1, 610))});
    // The stored address carries a login. The panel must show it without one, and the history
    // written back on closing must have lost it as well.
    config.urlRecentItems = QStringList{QStringLiteral("http://me:pw@old.example/a")};

    // Typed without a scheme: "http://" in front, the typed text in the history.
    PanelDriver add([&](QWidget* modal) {
        auto* panel = dynamic_cast<UrlPanel*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->clearPlaylistWhenAddItems());
        EXPECT_EQ(panel->historyItems(), QStringList{"http://old.example/a"});
        QTest::keyClicks(panel->view()->comboBox()->lineEdit(), QStringLiteral("radio.example/live"));
        QTest::mouseClick(panel->view()->openButton(), Qt::LeftButton);
    });
    host->hostCommands().openUrl(false);
    EXPECT_EQ(add.runs(), 1);
    queue->queue().sync([] {}); // waits for the fill of the address
    // The address went in as "radio.example/live" but is queued with the scheme in front. The
    // history below keeps the text as typed, so the two differ on purpose.
    ASSERT_EQ(queue->count(), 2);
    EXPECT_EQ(queue->item(1)->path, "http://radio.example/live");
    // The setting is optional, so it is asserted to be present before it is dereferenced.
    ASSERT_TRUE(config.urlRecentItems);
    EXPECT_EQ(*config.urlRecentItems, (QStringList{"http://old.example/a", "radio.example/live"}));

    // Cancel stores the history too (here after a reset cleared it) and adds nothing.
    PanelDriver cancel([&](QWidget* modal) {
        auto* panel = dynamic_cast<UrlPanel*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->historyItems(), (QStringList{"http://old.example/a", "radio.example/live"}));
        // Answers yes in place of the user when reset asks for confirmation. The reset clears the
        // history in the panel, and Cancel then carries that empty history to the settings.
        panel->setConfirmReset([](QWidget*) { return true; });
        QTest::mouseClick(panel->view()->resetButton(), Qt::LeftButton);
        QTest::mouseClick(panel->view()->cancelButton(), Qt::LeftButton);
    });
    host->hostCommands().openUrl(true);
    queue->queue().sync([] {});
    // The panel was opened with clearing on, but it was cancelled, so both entries are still in
    // the queue.
    EXPECT_EQ(queue->count(), 2);
    ASSERT_TRUE(config.urlRecentItems);
    // The setting is present and holds an empty list, which is not the same as being unset.
    EXPECT_TRUE(config.urlRecentItems->isEmpty());

    // Open with clearing replaces the queue.
    PanelDriver open([&](QWidget* modal) {
        auto* panel = dynamic_cast<UrlPanel*>(modal);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->clearPlaylistWhenAddItems());
        QTest::keyClicks(panel->view()->comboBox()->lineEdit(), QStringLiteral("https://s.example/x"));
        // Return in the address field does the same as a click on the open button, which the first
        // panel used.
        QTest::keyClick(panel->view()->comboBox()->lineEdit(), Qt::Key_Return);
    });
    host->hostCommands().openUrl(true);
    EXPECT_EQ(paths(), QStringList{"https://s.example/x"});
    EXPECT_EQ(queue->activeIndex(), 0);
}

// Opening an address plays it (as a file opened from outside plays);
// adding one only appends it. A local stream server stands for the radio.
TEST_F(CoreHostCommandsTest, AnOpenedAddressPlaysAndAnAddedOneWaits)
{
    const ConfigScope buffer(KA_CONFIG_NET_BUFFER, 1000);
    const auto audio = fileBytes(test::AudioFixtures::lavfi(
        "host-url.mp3", "sine=frequency=440:duration=20:sample_rate=44100", "-ac 2 -c:a libmp3lame -b:a 128k"));
    // The reply is built from `audio` by reference, so the bytes have to be declared before the
    // server and outlive it.
    StreamServer server([&](const std::string&) {
        StreamServer::Reply r;
        r.head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
        r.body = audio;
        return r;
    });
    const QString address = QString::fromStdString(server.url("/live"));
    fill({q(toneFile(30, 610))});
    queue->setActiveIndex(0);
    // Makes a panel action that types the given address and confirms it. The inner function copies
    // the text, since it runs later, when the panel is open and this call has long returned.
    const auto type = [&](const QString& text) {
        return [text](QWidget* modal) {
            auto* panel = dynamic_cast<UrlPanel*>(modal);
            ASSERT_NE(panel, nullptr);
            QTest::keyClicks(panel->view()->comboBox()->lineEdit(), text);
            QTest::keyClick(panel->view()->comboBox()->lineEdit(), Qt::Key_Return);
        };
    };
    {
        PanelDriver add(type(address));
        host->hostCommands().openUrl(false);
    }
    // The worker is waited for before the stream is checked, so a start by mistake would have
    // shown by then.
    host->waitForPlayWorker();
    EXPECT_EQ(paths(), (QStringList{paths().front(), address}));
    EXPECT_FALSE(engine->hasStream()) << "an added address waits its turn";
    {
        PanelDriver open(type(address));
        host->hostCommands().openUrl(true);
    }
    // Here the wait is needed for the opposite reason: the stream is opened on the worker, and
    // hasStream could still be false when openUrl returns.
    host->waitForPlayWorker();
    EXPECT_EQ(paths(), QStringList{address});
    EXPECT_EQ(queue->activeIndex(), 0);
    ASSERT_TRUE(engine->hasStream()) << "the opened address plays";
    EXPECT_EQ(QString::fromStdString(streamFile()), address);
}

TEST_F(CoreHostCommandsTest, TheSavePanelWritesEachFormat)
{
    const auto tracks = dir / "tracks";
    std::filesystem::create_directories(tracks);
    std::filesystem::copy_file(toneFile(2, 710), tracks / "one.wav");
    std::filesystem::copy_file(toneFile(2, 720), tracks / "two.wav");
    fillTitled({{"One", q(tracks / "one.wav")}, {"Two", q(tracks / "two.wav")}});
    // The panel offers the formats the queue can write, in its order: M3U
    // and PLS (a CUE sheet is only read).
    std::vector<std::shared_ptr<const PlaylistFormat>> formats;
    // Keeps the queue's own order, so an index in this list is also the index in the panel's
    // format chooser. The cases below depend on that: 0 is M3U and 1 is PLS.
    for (const auto& format : queue->playlistFormats())
        if (format->fileExtensions().contains(QStringLiteral("m3u")) ||
            format->fileExtensions().contains(QStringLiteral("pls")))
            formats.push_back(format);
    ASSERT_EQ(formats.size(), 2u);

    // One save: what is chosen in the panel, the name typed, and whole lines that the written file
    // must contain. An empty list marks the case where no file of that name may appear.
    struct Case {
        int format; // index in the panel's format chooser
        bool absolute;
        const char* name;
        std::vector<const char*> lines; // expected among the file's lines; empty: no file
    };
    const std::vector<Case> cases{
        {0, false, "relative.m3u", {"#EXTM3U", "#EXTINF:2,One", "tracks/one.wav", "tracks/two.wav"}},
        {0, true, "absolute.m3u", {"#EXTINF:2,Two"}},
        {1, false, "list.pls", {"[playlist]", "Title1=One", "NumberOfEntries=2"}},
        // A name of a format that can't be written gets the chosen one's.
        {0, false, "sheet.cue", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelDriver driver([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), text("SavePlaylistTitleKey"));
            SavePanelAccessoryView* accessory = nullptr;
            // The accessory view sits somewhere inside the dialog, so all child widgets are tried
            // with dynamic_cast, which works from the C++ type alone and needs no Qt meta-object
            // for the class.
            for (QWidget* child : dialog->findChildren<QWidget*>())
                if (auto* view = dynamic_cast<SavePanelAccessoryView*>(child))
                    accessory = view;
            ASSERT_NE(accessory, nullptr);
            ASSERT_EQ(accessory->comboBox()->count(), 2);
            EXPECT_EQ(accessory->comboBox()->itemText(c.format), formats[size_t(c.format)]->description());
            // The format and the path style are set before the name is confirmed, because
            // confirming closes the panel and the choices are read from it.
            accessory->comboBox()->setCurrentIndex(c.format);
            accessory->checkBox()->setChecked(c.absolute);
            dialog->setDirectory(q(dir));
            chooseFile(modal, QString::fromLatin1(c.name));
        });
        host->hostCommands().savePlaylist();
        EXPECT_EQ(driver.runs(), 1);
        queue->queue().sync([] {}); // the queue writes after the panel closed
        QFile f(q(dir / c.name));
        if (c.lines.empty()) {
            EXPECT_FALSE(f.exists());
            // The chosen format's extension is appended and replaces nothing: "sheet.cue" saved as
            // M3U becomes "sheet.cue.m3u".
            EXPECT_TRUE(QFile::exists(q(dir / c.name) + QStringLiteral(".m3u")));
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Splitting first makes each check a match of a whole line. "tracks/one.wav" is therefore
        // not satisfied by an absolute path that merely ends in it.
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        for (const char* line : c.lines)
            EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << lines.join('\n').toStdString();
        // The playlist is saved in `dir` and the track lies in dir/tracks, so the relative form is
        // "tracks/two.wav" and the absolute one is the full path.
        const QString second = c.absolute ? q(tracks / "two.wav") : QStringLiteral("tracks/two.wav");
        // Only M3U puts the bare path on a line of its own; in PLS it follows a "File2=" key, so
        // this whole-line match would not find it.
        if (c.format == 0) {
            EXPECT_TRUE(lines.contains(second));
        }
    }
}

TEST_F(CoreHostCommandsTest, SearchFindsAnEntryAndPlaysIt)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    std::vector<std::pair<QString, QString>> entries;
    // The first letters differ, so each entry gets its own file, from 865 for 'A' to 869 for 'E',
    // and the file in the engine tells which entry is playing.
    for (const char* title : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
        entries.push_back({title, q(toneFile(20, 800 + title[0]))});
    fillTitled(entries);
    playAndWait(1);
    // Playback is paused on another entry first, so the playing state at the end can come only
    // from the search and is no leftover.
    host->pause();
    ASSERT_EQ(host->playbackState().kind, State::Kind::paused);

    PanelDriver driver([&](QWidget* modal) {
        auto* panel = dynamic_cast<SearchItemPanel*>(modal);
        ASSERT_NE(panel, nullptr);
        // The text stands in the middle of "Delta" and in the other case, so the one hit shows
        // that the search ignores case and matches inside a word.
        QTest::keyClicks(panel->view()->searchTextField(), QStringLiteral("ELT"));
        QListWidget* table = panel->view()->tableView();
        ASSERT_EQ(table->count(), 1);
        EXPECT_EQ(table->item(0)->text(), "Delta");
        doubleClick(table->viewport(), table->visualItemRect(table->item(0)).center());
    });
    host->hostCommands().showSearch();
    EXPECT_EQ(driver.runs(), 1);
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 3);
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    EXPECT_EQ(QString::fromStdString(streamFile()), entries[3].second);
}

// Jump to entry with the keyboard alone, on the real queue: the text, then
// Enter plays the first match; Down, Enter the next one. The panel closes.
TEST_F(CoreHostCommandsTest, EnterInTheSearchPlaysTheChosenMatch)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    std::vector<std::pair<QString, QString>> entries;
    // Both Delta titles have 'e', 101, as their second letter and so share 700 + 3 * 101 = 1003.
    // It is the active index that tells the two matches apart, not the file.
    for (const char* title : {"Alpha", "Delta Blues", "Charlie", "Delta Dawn", "Echo"})
        entries.push_back({title, q(toneFile(20, 700 + 3 * title[1]))});
    fillTitled(entries);
    // The keys pressed between typing and Enter, and the queue index that must then play. "delta"
    // matches entries 1 and 3: with no extra key the first is chosen, and one Down moves on to the
    // second.
    struct Case {
        std::vector<Qt::Key> keys;
        int played;
    };
    for (const Case& c : {Case{{}, 1}, Case{{Qt::Key_Down}, 3}}) {
        bool open = false;
        PanelDriver driver([&](QWidget* modal) {
            auto* panel = dynamic_cast<SearchItemPanel*>(modal);
            ASSERT_NE(panel, nullptr);
            QLineEdit* field = panel->view()->searchTextField();
            QTest::keyClicks(field, QStringLiteral("delta"));
            for (Qt::Key key : c.keys)
                QTest::keyClick(field, key);
            QTest::keyClick(field, Qt::Key_Return);
            // Whether Enter closed the panel is noted here and checked outside. A panel still open
            // is closed by hand, because showSearch would otherwise not return and the test would
            // hang where it should fail.
            open = panel->isVisible();
            if (open)
                panel->closePanel(0);
        });
        host->hostCommands().showSearch();
        EXPECT_EQ(driver.runs(), 1);
        EXPECT_FALSE(open) << "Enter closes the panel";
        host->waitForPlayWorker();
        EXPECT_EQ(queue->activeIndex(), c.played);
        EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
        EXPECT_EQ(QString::fromStdString(streamFile()), entries[static_cast<std::size_t>(c.played)].second);
    }
}

TEST_F(CoreHostCommandsTest, InformationDependsOnWhatIsSelected)
{
    const QString local = q(toneFile(1, 910));
    fill({local, QStringLiteral("http://127.0.0.1:9/a"), QStringLiteral("https://127.0.0.1:9/b")});

    // A selection and the kind of panel it must bring up. Entry 0 is the local file; entries 1 and
    // 2 are internet addresses.
    struct Case {
        std::vector<int> selected;
        const char* expect; // "none", "info" or "tags"
    };
    const std::vector<Case> cases{
        {{}, "none"},
        {{1, 2}, "none"}, // only internet items among several
        {{1}, "info"},
        {{2, 0}, "tags"}, // the local file's tags only
    };
    for (const Case& c : cases) {
        queue->deselectAll();
        for (int i : c.selected)
            queue->setSelected(true, i);
        // Stays "none" unless the driver below meets a panel, so a command that opens nothing
        // needs no separate check.
        std::string shown = "none";
        PanelDriver driver([&](QWidget* modal) {
            if (auto* info = dynamic_cast<OnlineInfoPanel*>(modal)) {
                shown = "info";
                EXPECT_EQ(info->path(), "http://127.0.0.1:9/a");
                EXPECT_TRUE(info->view()->stationTextField()->text().isEmpty()); // nothing plays
                QTest::mouseClick(info->view()->closeButton(), Qt::LeftButton);
            } else if (auto* tags = dynamic_cast<MetadataPanel*>(modal)) {
                shown = "tags";
                // Entries 2 and 0 are selected, but the editor gets one item: the address is
                // dropped and the local file remains.
                ASSERT_EQ(tags->tagLibItems().size(), 1u);
                EXPECT_EQ(tags->tagLibItems()[0].path, local);
                QTest::mouseClick(tags->view()->cancelButton, Qt::LeftButton);
            } else {
                // A panel of any other kind is noted and closed with Escape, so the case fails on
                // the comparison below and does not block.
                shown = "unexpected";
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        host->hostCommands().showInfo();
        EXPECT_EQ(shown, c.expect) << c.selected.size();
    }
    // Editing tags directly drops internet addresses; none left: no panel.
    PanelDriver driver([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    host->hostCommands().editMetadata({QStringLiteral("http://127.0.0.1:9/a")}, [] {});
    // The command opened no panel, so the driver was never called on. Its Escape is there only to
    // end the modal loop if one does appear.
    EXPECT_EQ(driver.runs(), 0);
}

// The playlist's Info on a local file shows the file's technical facts
// beside its tags: codec, bit depth, sample rate, channels, bit rate,
// length, size, and its path.
TEST_F(CoreHostCommandsTest, TheInfoPanelShowsTheFilesTechnicalFacts)
{
    // Each value returns as text in the panel: "s24" as 24-bit, 48000 as the sample rate, one
    // channel as Mono and 2.0 seconds as 00:02.
    test::AudioFixtures::ToneShape shape;
    shape.format = "flac";
    shape.seconds = 2.0;
    shape.rate = 48000;
    shape.channels = 1;
    shape.sampleFormat = "s24";
    const auto file = test::AudioFixtures::tone(shape);
    const QString path = q(file);
    fill({path});
    queue->setSelected(true, 0);
    QString facts, shownPath;
    bool visible = false;
    PanelDriver driver([&](QWidget* modal) {
        auto* tags = dynamic_cast<MetadataPanel*>(modal);
        ASSERT_NE(tags, nullptr);
        // The texts and the visibility are copied out while the panel is open; once the cancel
        // button has closed it, the widgets are no longer shown and may be gone.
        facts = tags->view()->fileFactsLabel->text();
        shownPath = tags->view()->filePathField->text();
        visible = tags->view()->fileFactsLabel->isVisible() && tags->view()->filePathField->isVisible();
        QTest::mouseClick(tags->view()->cancelButton, Qt::LeftButton);
    });
    host->hostCommands().showInfo();
    ASSERT_EQ(driver.runs(), 1);
    EXPECT_TRUE(visible);
    const QLocale locale;
    // The bit rate depends on the encoder, so it is read from the file instead of being written
    // down here. Numbers go through the same default locale, which decides the digit grouping, for
    // example 48,000 in US English.
    const TagLibItem read = TagLibWrapper().getItemInfo(path);
    ASSERT_TRUE(read.bitrate);
    for (const QString& part :
         {QStringLiteral("FLAC"), QStringLiteral("24-bit"), locale.toString(48000) + " Hz", QStringLiteral("Mono"),
          locale.toString(*read.bitrate) + " kb/s", QStringLiteral("00:02"),
          locale.formattedDataSize(static_cast<qint64>(std::filesystem::file_size(file)))})
        EXPECT_TRUE(facts.contains(part)) << part.toStdString() << " in " << facts.toStdString();
    EXPECT_EQ(shownPath, path);
}

TEST_F(CoreHostCommandsTest, TheInfoPanelFollowsThePlayingStreamsMetadata)
{
    const ConfigScope buffer(KA_CONFIG_NET_BUFFER, 1000);
    const auto audio = fileBytes(AudioFixtures::lavfi(
        "host-info.mp3", "sine=frequency=440:duration=12:sample_rate=44100", "-ac 2 -c:a libmp3lame -b:a 128k"));
    std::vector<size_t> titleEnds;
    // The interval of 8192 has to equal the icy-metaint header below. A client counts that many
    // audio bytes before each metadata block, and with another number it would take sound for
    // titles.
    const auto body = StreamServer::icyBody(audio, 8192, 6, &titleEnds);
    // The server uses the ends at index 1 and 2, so at least three must exist before they are
    // read.
    ASSERT_GE(titleEnds.size(), 3u);
    StreamServer server([&](const std::string&) {
        StreamServer::Reply r;
        // The body stops after the second and after the third title until the test calls
        // release(). Otherwise the titles could rush past before the panel had shown them.
        r.holds = {titleEnds[1], titleEnds[2]};
        r.head = "ICY 200 OK\r\nicy-name: Host Radio\r\nicy-genre: Folk\r\nicy-metaint: 8192\r\n"
                 "Content-Type: audio/mpeg\r\n\r\n";
        r.body = body;
        return r;
    });
    const QString url = QString::fromStdString(server.url("/live"));
    fill({url, q(toneFile(1, 950))});
    // What the application does with the engine's metadata note.
    engine->setMetadataUpdatedHandler(
        [this] { DispatchQueue::main().async([c = commands.get()] { c->streamMetadataChanged(); }); });
    // The stream runs before the panel opens, so the station and genre from the reply's header are
    // expected in it at once, while the titles are waited for.
    playAndWait(0);
    ASSERT_TRUE(engine->hasStream());
    select({0});

    QStringList seen;
    PanelDriver driver([&](QWidget* modal) {
        auto* info = dynamic_cast<OnlineInfoPanel*>(modal);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->view()->stationTextField()->text(), "Host Radio");
        EXPECT_EQ(info->view()->genreTextField()->text(), "Folk");
        for (const char* title : {"Song 2", "Song 3"}) {
            EXPECT_TRUE(waitUntil([&] { return info->view()->playlingTextField()->text() == title; })) << title;
            seen << info->view()->playlingTextField()->text();
            // Lets the server send on to its next stop. It is called only after the title has been
            // seen, so "Song 2" cannot be overtaken by "Song 3".
            server.release();
        }
        // The stream stops while the panel is open: what the application
        // does on a playback state change empties the fields.
        host->stop();
        EXPECT_TRUE(waitUntil([&] {
            commands->streamMetadataChanged();
            return info->view()->stationTextField()->text().isEmpty() &&
                   info->view()->playlingTextField()->text().isEmpty();
        }));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    host->hostCommands().showInfo();
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_EQ(seen, (QStringList{"Song 2", "Song 3"}));
    // The handler holds a plain pointer to the commands, so it is removed before TearDown destroys
    // them.
    engine->setMetadataUpdatedHandler({});
    host->stop();
}

TEST_F(CoreHostCommandsTest, TheContextMenuActsOnTheSelectionInQueueOrder)
{
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    QMenu* menu = host->hostCommands().contextMenu();
    ASSERT_NE(menu, nullptr);
    // The menu is built once and then handed out again, so a pointer to it, or to one of its
    // actions, stays good between calls.
    EXPECT_EQ(host->hostCommands().contextMenu(), menu);
    QStringList layout;
    for (QAction* action : menu->actions())
        layout << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    // Object names are compared, with "-" for a separator, so the check covers the order and the
    // grouping but not the translated titles.
    EXPECT_EQ(layout, (QStringList{"PlaylistContextMenuPlayItemsKey", "-", "PlaylistContextMenuRemoveItemsKey",
                                   "PlaylistContextMenuCropItemsKey", "-", "PlaylistContextMenuInfoItemsKey", "-",
                                   "PlaylistContextMenuOpenInFinderItemsKey"}));
    for (QAction* action : menu->actions())
        EXPECT_TRUE(action->shortcut().isEmpty());

    QStringList tracks;
    for (int i = 0; i < 6; ++i)
        tracks << q(toneFile(20, 1300 + 10 * i));
    fill(tracks);

    // Play with entries 4 and 1 selected plays entry 1.
    select({4, 1});
    contextAction("PlaylistContextMenuPlayItemsKey")->trigger();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 1);
    EXPECT_EQ(QString::fromStdString(streamFile()), tracks[1]);

    // Reveal: existing files in queue order; an internet address never.
    queue->add({QStringLiteral("http://127.0.0.1:9/x")});
    select({6, 3, 0});
    contextAction("PlaylistContextMenuOpenInFinderItemsKey")->trigger();
    select({6});
    contextAction("PlaylistContextMenuOpenInFinderItemsKey")->trigger();
    // The first call drops the address and turns 6, 3, 0 into tracks 0 and 3. The second has only
    // the address selected and still reaches the file manager, with an empty list.
    EXPECT_EQ(files.revealed, (std::vector<QStringList>{{tracks[0], tracks[3]}, {}}));

    // Remove, then crop.
    select({0, 6});
    contextAction("PlaylistContextMenuRemoveItemsKey")->trigger();
    // Entry 0 and the address are gone, which leaves tracks 1 to 5. All indexes below count in
    // this shorter queue.
    EXPECT_EQ(paths(), tracks.mid(1, 5));
    select({1, 3});
    contextAction("PlaylistContextMenuCropItemsKey")->trigger();
    // Crop keeps what is selected and removes the rest: index 1 is now track 2 and index 3 is
    // track 4.
    EXPECT_EQ(paths(), (QStringList{tracks[2], tracks[4]}));

    // Info goes through the host's command.
    select({0});
    PanelDriver driver([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    contextAction("PlaylistContextMenuInfoItemsKey")->trigger();
    EXPECT_EQ(driver.runs(), 1);
}

TEST_F(CoreHostCommandsTest, PreferencesRunTheInstalledHandlerOneAtATime)
{
    host->hostCommands().showPreferences(); // no handler yet: nothing happens
    int runs = 0;
    commands->setPreferencesHandler([&] {
        ++runs;
        // Without a guard in the command this call would run the handler again from inside itself,
        // without end. It must be ignored while the first run is still going on.
        host->hostCommands().showPreferences(); // chosen again while the window is open
    });
    host->hostCommands().showPreferences();
    host->hostCommands().showPreferences();
    // Two runs for the two calls from outside: the inner calls added none, and the guard was
    // released after the first run, or the second would have been ignored as well.
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace kavio::test
