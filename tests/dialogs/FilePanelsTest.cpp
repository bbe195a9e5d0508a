// SPDX-License-Identifier: GPL-3.0-or-later
// The panel base and the file panels: modes, filters, handlers, the save
// panel's format chooser and appended extension, the progress panel's
// show/close state machine.
#include "PanelDriver.h"
#include "dialogs/FileTypeFilter.h"
#include "dialogs/OpenPanel.h"
#include "dialogs/ProgressPanel.h"
#include "dialogs/SavePanel.h"
#include "support/TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <thread>

namespace kavio::test {
namespace {

// Exercises the file panels by running their real modal loops. A PanelDriver is set up before
// run(), since run() returns only when the dialog has ended; the driver's timer fires inside that
// loop and picks a file, presses Escape or closes the dialog. Handlers store what they receive in
// locals that the test checks afterwards. The file panel tests share a fixture that gives them a
// temporary directory, where touch() creates empty files to list or choose. The progress panel
// tests need no files and instead check show and close requests, two of them from a worker thread.
QString touch(const std::filesystem::path& dir, const char* name)
{
    const QString path = QString::fromStdString((dir / name).string());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}

class FilePanelsTest : public ::testing::Test {
protected:
    // Runs before the suite's first panel is built. chooseFile() finds the name field as a child
    // widget of the dialog, and a native dialog has no such child.
    static void SetUpTestSuite() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    std::filesystem::path dir_ = makeTempDir("panels");
};

TEST(FileTypeFilterTest, ListsEachExtensionInBothCasesAndAppendsAMissingOne)
{
    EXPECT_EQ(fileTypeFilter("Presets", {"eqf"}), "Presets (*.eqf *.EQF)");
    // The input's own case doesn't matter: "M3U8" still lists the lower-case pattern first, then
    // the upper-case one.
    EXPECT_EQ(fileTypeFilter("Lists", {"m3u", "M3U8"}), "Lists (*.m3u *.M3U *.m3u8 *.M3U8)");
    EXPECT_EQ(fileTypeFilter("All", {}), "All (*)");
    struct Case {
        const char* path;
        const char* expected;
    };
    // An allowed extension counts in either case, so "/a/p.EQF" stays as it is. A foreign one is
    // kept and added to, not replaced: "/a/p.txt" becomes "/a/p.txt.eqf". A dot in a directory
    // name is no extension, so "/a.b/p" still gets ".eqf".
    for (const Case& c : std::vector<Case>{{"/a/p", "/a/p.eqf"},
                                           {"/a/p.eqf", "/a/p.eqf"},
                                           {"/a/p.EQF", "/a/p.EQF"},
                                           {"/a/p.txt", "/a/p.txt.eqf"},
                                           {"/a.b/p", "/a.b/p.eqf"}})
        EXPECT_EQ(withAllowedExtension(c.path, {"eqf"}), c.expected) << c.path;
    // Matching any allowed type is enough; "m3u8" is the second entry, and the first is not
    // appended.
    EXPECT_EQ(withAllowedExtension("/a/p.m3u8", {"m3u", "m3u8"}), "/a/p.m3u8");
    EXPECT_EQ(withAllowedExtension("/a/p", {}), "/a/p");
}

TEST_F(FilePanelsTest, OpenPanelReportsTheChosenFileAsPathAndUrl)
{
    const QString file = touch(dir_, "Preset.EQF");
    OpenPanel panel;
    panel.setAllowedFileTypes({"eqf"});
    panel.setAllowsMultipleSelection(false);
    EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(panel.nameFilters().front().contains("*.eqf *.EQF"));
    QStringList paths;
    QList<QUrl> urls;
    panel.selectedHandler = [&](const QStringList& p) { paths = p; };
    panel.selectedUrlHandler = [&](const QList<QUrl>& u) { urls = u; };
    // Must be created before run(), which blocks until the dialog closes; the driver works from
    // the event loop inside it.
    PanelDriver driver([&](QWidget* modal) { chooseFile(modal, file); });
    panel.run();
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_EQ(paths, QStringList{file});
    EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(file)});
}

TEST_F(FilePanelsTest, OpenPanelListsPlaylistsWithTheTypesAndOffersAllFiles)
{
    for (const char* name : {"Song.MP3", "mix.m3u8", "album.cue", "notes.txt"})
        touch(dir_, name);
    struct Case {
        QStringList types;
        QStringList playlists;
        QStringList filters;
    };
    // With playlists, the first filter merges both lists and a second holds the playlists alone.
    // Without them that second filter is dropped, and with no types at all the first filter
    // already matches everything, so no separate "All files" entry follows.
    const std::vector<Case> cases = {
        {{"mp3"},
         {"cue", "m3u", "m3u8", "pls"},
         {"Files (*.mp3 *.MP3 *.cue *.CUE *.m3u *.M3U *.m3u8 *.M3U8 *.pls *.PLS)",
          "Playlists (*.cue *.CUE *.m3u *.M3U *.m3u8 *.M3U8 *.pls *.PLS)", "All files (*)"}},
        {{"eqf"}, {}, {"Files (*.eqf *.EQF)", "All files (*)"}},
        {{}, {}, {"Files (*)"}},
    };
    for (const Case& c : cases) {
        OpenPanel panel;
        panel.setAllowedFileTypes(c.types);
        panel.setPlaylistFileTypes(c.playlists);
        EXPECT_EQ(panel.nameFilters(), c.filters);
    }
    // The first filter lists the playlists beside the songs, in the
    // chooser itself: a file dialog listing shows what its filter matches.
    OpenPanel panel;
    panel.setAllowedFileTypes({"mp3"});
    panel.setPlaylistFileTypes({"cue", "m3u", "m3u8", "pls"});
    QStringList listed;
    PanelDriver driver([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(dir_.string()));
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // The dialog's model reads the directory in the background, so the rows appear some time
        // after setDirectory(). Three of the four files match the filter; reading the names
        // earlier could catch a partial list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 10000));
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        // Ends the modal loop so that run() returns; nothing is chosen here.
        modal->close();
    });
    panel.run();
    EXPECT_EQ(driver.runs(), 1);
    // The sort is by character code, which puts the capital S of "Song.MP3" before "album.cue".
    listed.sort();
    EXPECT_EQ(listed, QStringList({"Song.MP3", "album.cue", "mix.m3u8"})) << "playlists listed, other files not";
}

TEST_F(FilePanelsTest, OpenPanelCancelledCallsNoHandler)
{
    // Covers both ways out: the false pass closes the dialog window, the true pass sends Escape.
    for (const bool byEscape : {false, true}) {
        OpenPanel panel;
        bool called = false;
        panel.selectedHandler = [&](const QStringList&) { called = true; };
        panel.selectedUrlHandler = [&](const QList<QUrl>&) { called = true; };
        PanelDriver driver([&](QWidget* modal) {
            if (byEscape)
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                modal->close();
        });
        panel.run();
        EXPECT_EQ(driver.runs(), 1);
        EXPECT_FALSE(called) << byEscape;
    }
}

TEST_F(FilePanelsTest, OpenPanelChoosesFilesOrFoldersOnly)
{
    OpenPanel panel;
    // A new panel accepts several files. Turning folder selection off again must restore this mode
    // and also clear ShowDirsOnly, which would otherwise keep files out of the list.
    EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFiles);
    panel.setOnlyDirectorySelection(true);
    EXPECT_EQ(panel.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(panel.testOption(QFileDialog::ShowDirsOnly));
    panel.setOnlyDirectorySelection(false);
    EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_FALSE(panel.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(panel.testOption(QFileDialog::ReadOnly)) << "no new-folder button";
}

TEST_F(FilePanelsTest, SavePanelFormatsFillTheChooserAndAPickNarrowsTheTypes)
{
    SavePanel panel;
    // An empty list must leave the combo box without a current entry, hence index -1 and not 0.
    panel.setFormats({});
    EXPECT_EQ(panel.accessoryView()->comboBox()->count(), 0);
    EXPECT_EQ(panel.accessoryView()->comboBox()->currentIndex(), -1);
    panel.setFormats({{"m3u", "M3U playlist"}, {"pls", "PLS playlist"}});
    QComboBox* combo = panel.accessoryView()->comboBox();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "PLS playlist");
    EXPECT_EQ(combo->currentIndex(), 0);
    // Until the user picks a format, all of them are allowed, although the combo box already shows
    // the first.
    EXPECT_EQ(panel.allowedFileTypes(), (QStringList{"m3u", "pls"}));
    // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the test
    // emits it directly. The argument is the row in the list given to setFormats().
    emit combo->activated(1);
    EXPECT_EQ(panel.allowedFileTypes(), QStringList{"pls"});
    EXPECT_TRUE(panel.savePanel()->nameFilters().front().contains("*.pls *.PLS"));
    // A later pick is looked up in the full format list, not in the types narrowed by the one
    // before: row 0 still means "m3u" after "pls" was chosen.
    emit combo->activated(0);
    EXPECT_EQ(panel.allowedFileTypes(), QStringList{"m3u"});
    EXPECT_FALSE(panel.accessoryView()->checkBox()->isChecked());
    EXPECT_TRUE(panel.savePanel()->isAncestorOf(panel.accessoryView())) << "inside the dialog's layout";
}

TEST_F(FilePanelsTest, SavePanelAppendsTheFormatsExtensionAndReportsTheCheckBox)
{
    struct Case {
        const char* typed;
        const char* expected;
    };
    for (const Case& c :
         std::vector<Case>{{"list", "list.pls"}, {"list.pls", "list.pls"}, {"list.txt", "list.txt.pls"}}) {
        SavePanel panel;
        panel.setFormats({{"m3u", "M3U"}, {"pls", "PLS"}});
        // With PLS picked, "list" must come back as "list.pls" and "list.txt" as "list.txt.pls",
        // while "list.pls" gains nothing.
        emit panel.accessoryView()->comboBox()->activated(1);
        QString chosen;
        bool absolute = false;
        panel.completionHandler = [&](const QString& path) {
            chosen = path;
            // Read inside the handler to show that the check box still holds the user's choice
            // when the path is reported.
            absolute = panel.accessoryView()->checkBox()->isChecked();
        };
        PanelDriver driver([&](QWidget* modal) {
            // Ticked before chooseFile(), because Return in the name field confirms the dialog and
            // ends the run.
            panel.accessoryView()->checkBox()->setChecked(true);
            chooseFile(modal, QString::fromStdString((dir_ / c.typed).string()));
        });
        panel.run();
        EXPECT_EQ(chosen, QString::fromStdString((dir_ / c.expected).string())) << c.typed;
        EXPECT_TRUE(absolute);
    }
}

TEST_F(FilePanelsTest, SavePanelCancelledReportsNothing)
{
    SavePanel panel;
    bool called = false;
    panel.completionHandler = [&](const QString&) { called = true; };
    PanelDriver driver([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    panel.run();
    EXPECT_EQ(driver.runs(), 1);
    EXPECT_FALSE(called);
}

TEST(ProgressPanelTest, HasAFixedSizeAndNoCloseButton)
{
    ProgressPanel panel;
    EXPECT_EQ(panel.minimumSize(), QSize(350, 120));
    EXPECT_EQ(panel.maximumSize(), QSize(350, 120));
    EXPECT_FALSE(panel.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(panel.cancelButton()->text(), "Cancel");
}

TEST(ProgressPanelTest, AWorkerThreadClosesTheShownPanel)
{
    ProgressPanel panel;
    QSignalSpy finished(&panel, &QDialog::finished);
    bool indeterminate = false;
    PanelDriver driver([&](QWidget*) {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy animation instead of a
        // percentage.
        indeterminate = panel.indicator()->maximum() == 0;
        // join() holds the GUI thread until performCloseModal() returns, so that call must not
        // wait for the GUI thread, or both would hang. The closing itself has to happen later,
        // from the event loop.
        std::thread([&] { panel.performCloseModal(); }).join();
    });
    panel.performShowModal();
    // wait() counts only signals that arrive while it runs, so performShowModal() must return
    // before the panel finishes.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(indeterminate);
    EXPECT_EQ(panel.state(), ProgressPanel::State::closed);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST(ProgressPanelTest, CancelRunsTheActionOnceBeforeClosing)
{
    ProgressPanel panel;
    int actions = 0;
    bool visibleDuringAction = false;
    panel.cancelButtonAction = [&] {
        ++actions;
        // Records whether the panel is still up when the action runs, which fixes the order:
        // action first, then close.
        visibleDuringAction = panel.isVisible();
    };
    QSignalSpy finished(&panel, &QDialog::finished);
    PanelDriver driver([&](QWidget*) { QTest::mouseClick(panel.cancelButton(), Qt::LeftButton); });
    panel.performShowModal();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(visibleDuringAction);
    // A close request after the cancel must be harmless: once its events are processed, the action
    // count is still 1.
    panel.performCloseModal();
    QCoreApplication::processEvents();
    EXPECT_EQ(actions, 1);
}

TEST(ProgressPanelTest, ACloseBeforeTheShowMakesTheShowANoOp)
{
    ProgressPanel panel;
    QSignalSpy finished(&panel, &QDialog::finished);
    // Both requests come from one worker thread, the close first. Joining before the events are
    // processed means that both have been made by the time the GUI thread handles anything queued.
    std::thread([&] {
        panel.performCloseModal();
        panel.performShowModal();
    }).join();
    QCoreApplication::processEvents();
    // The second pass gives a turn to events that the first one may have queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.state(), ProgressPanel::State::closed);
    EXPECT_FALSE(panel.isVisible());
    // No finished signal shows that the panel was not opened and then closed again, but stayed
    // unopened.
    EXPECT_EQ(finished.count(), 0);
}

} // namespace
} // namespace kavio::test
