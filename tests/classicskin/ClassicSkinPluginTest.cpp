// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ClassicSkinPlugin.h"

#include "FakeHost.h"
#include "FakeWindowSystem.h"
#include "hostapi/MediaLibraryView.h"
#include "classicskin/AlbumArtView.h"
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerShadeView.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/MLWindow.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "classicskin/PlayerController.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistController.h"
#include "classicskin/PlaylistNormalView.h"
#include "classicskin/PlaylistShadeView.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/PlaylistWindow.h"
#include "classicskin/WindowRecords.h"
#include "medialibrary/MLController.h"
#include "medialibrary/MLClipboardCodec.h"
#include "platform/NotificationHub.h"
#include "playback/PlaylistManager.h"
#include "settings/Config.h"
#include "skin/ConfigMapper.h"
#include "skin/PlSongDisplay.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/Visualizer.h"
#include "fixtures/skins/FixtureSkin.h"
#include "support/TestEnvironment.h"
#include "skin/SmallTimerDisplay.h"
#include "skin/TitleDisplay.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QHideEvent>
#include <QShowEvent>
#include <QCoreApplication>
#include <QMimeData>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <limits>
#include <memory>

namespace kavio::test {
namespace {

// A library whose answers the test sets. It records what the plug-in asks of it: how often the
// style was reloaded and which formats each dropped data had.
class FakeLibrary : public MediaLibraryView {
public:
    QWidget* view() override { return &widget; }
    void reloadStyle(const MediaLibraryColors&) override { ++reloads; }
    std::optional<QStringList> droppedRows(const QMimeData& mime) const override
    {
        readFormats.push_back(mime.formats());
        return rows;
    }
    QWidget widget;
    int reloads = 0;
    // What droppedRows() answers, and the formats of every data it was asked about.
    std::optional<QStringList> rows;
    // Mutable because droppedRows() is const in the interface and still has to leave a record.
    mutable std::vector<QStringList> readFormats;
};

// Counts the paint events of every skinned window's widgets and the area
// they cover, in the window's own coordinates.
class PaintCounter : public QObject {
public:
    // Installed on the application object, this sees the events of every widget in the main
    // thread, so no window needs a hook of its own.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Widgets whose top-level window is not a skinned one are left out, so a menu or a
            // dialog that paints doesn't disturb the counts.
            if (auto* window = qobject_cast<Window*>(widget->window())) {
                const QRegion region = static_cast<QPaintEvent*>(event)->region();
                // A paint region is in the widget's own coordinates. Moved to the window's, the
                // regions of different widgets can be joined and compared with the rectangles that
                // inWindow() gives.
                painted[window] += region.translated(widget->mapTo(window, QPoint(0, 0)));
                ++events[window];
            }
        }
        // The plug-in's own display tick (1/30 s) fires beside the ticks a
        // test makes whenever the test is held up for that long: a timer
        // event of the plug-in itself, its only timer.
        if (event->type() == QEvent::Timer && qobject_cast<ClassicSkinPlugin*>(watched))
            ++ownTicks;
        // The filter only watches. Returning true would swallow the event, and the widgets would
        // stop painting and ticking.
        return false;
    }
    int total() const
    {
        int n = 0;
        for (const auto& [window, count] : events)
            n += count;
        return n;
    }
    void clear()
    {
        painted.clear();
        events.clear();
        ownTicks = 0;
    }
    std::map<const Window*, QRegion> painted;
    std::map<const Window*, int> events;
    int ownTicks = 0;
};

// The rectangle of a view in its window's coordinates.
QRect inWindow(const QWidget* view) { return QRect(view->mapTo(view->window(), QPoint(0, 0)), view->size()); }

// One 1280 x 800 screen with a 25-high panel at the top.
std::vector<ScreenInfo> oneScreen() { return {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}}; }

// The plug-in runs against a fake host, queue, library and window system that record calls and
// hold the values it reads. A test sets those values, starts the plug-in, calls the methods that
// the program would call on a change, and then looks at the views. Window positions are in a frame
// whose y axis points up, so a window lower on the screen has a smaller y.
class ClassicSkinPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skin's settings are one object shared by the whole process. They are put back to the
        // defaults before and after each test, so that window records or options of one test don't
        // shape the layout of the next.
        ClassicSkinConfig::shared() = ClassicSkinConfig();
        system.screenList = oneScreen();
        queue.fill(3);
    }
    void TearDown() override
    {
        // The plug-in goes before the shared settings are reset, so nothing it does on its way out
        // can write into the fresh ones.
        plugin.reset();
        ClassicSkinConfig::shared() = ClassicSkinConfig();
    }

    ClassicSkinPlugin& make()
    {
        // The new plug-in is built before the assignment destroys the old one. A test that makes
        // several in a loop therefore calls plugin.reset() at the end of each round, so that two
        // never share the host and the settings.
        plugin = std::make_unique<ClassicSkinPlugin>(host, queue, &library, &system);
        return *plugin;
    }
    ClassicSkinPlugin& started()
    {
        // Started and settled: title updates are queued to the main thread, so without settle()
        // the title line would not yet hold its text. Whatever start() is to read from the host,
        // the queue or the settings must be set before this call.
        make().start();
        settle();
        return *plugin;
    }
    // Drops `mime` on the playlist list over row `row`; true when the list took it.
    bool dropOnList(QMimeData& mime, int row)
    {
        PlaylistView* list = listView()->playlistView;
        // Aims at the middle of the row. The display offset turns the row's index into its place
        // on screen: row 1 of a list that isn't scrolled lies 1.5 row heights down. The scale
        // turns skin pixels into widget pixels.
        const QPointF at(10 * list->scale(), (row - list->displayOffset() + 0.5) * list->rowHeight() * list->scale());
        // The list gets the enter event before the drop, in the order of a real drag.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list, &drop);
        return drop.isAccepted();
    }
    // Runs the title updates and other work queued to the main thread.
    void settle() { QCoreApplication::sendPostedEvents(); }

    void saveRecord(const ClassicSkinConfig& config)
    {
        // Puts the settings where the host hands out saved records. This has effect only when it
        // is done before the plug-in starts.
        host.records = {ConfigMapper::pluginConfig(config, ClassicSkinPlugin::kUuid)};
    }
    // Shading replaces a window's content view by one of another class, so this cast gives null
    // while the main window is shaded, and mainShade() gives null while it isn't. Views and
    // controls fetched before a shading belong to the old content and have to be fetched again.
    PlayerNormalView* mainView() const { return qobject_cast<PlayerNormalView*>(plugin->mainWindow()->contentView()); }
    PlayerShadeView* mainShade() const { return qobject_cast<PlayerShadeView*>(plugin->mainWindow()->contentView()); }
    EqualizerNormalView* eqView() const
    {
        return qobject_cast<EqualizerNormalView*>(plugin->equalizerWindow()->contentView());
    }
    PlaylistNormalView* listView() const
    {
        return qobject_cast<PlaylistNormalView*>(plugin->playlistWindow()->contentView());
    }
    QString title() const { return mainView()->titleDisplay->text.value_or(QString()); }
    // Presses and releases the knob where it is: one final call of the action.
    static void release(Slider* slider)
    {
        // The knob's rectangle is in skin pixels, so its centre is scaled to find the point to
        // press. Pressing it where it already is leaves the value alone and still runs the
        // slider's press and release path.
        const QPoint knob = slider->cell()->knobRect().center().toPoint() * slider->scale();
        QTest::mousePress(slider, Qt::LeftButton, {}, knob);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, knob);
    }
    // The top-left corner of a window in the y-up frame.
    static QPointF topLeft(const Window* w) { return {w->frame().minX(), w->frame().maxY()}; }

    FakeHost host;
    FakeQueue queue;
    FakeLibrary library;
    FakeWindowSystem system;
    // Declared last and so destroyed first: the plug-in refers to the host, the queue, the library
    // and the window system above.
    std::unique_ptr<ClassicSkinPlugin> plugin;
};

TEST_F(ClassicSkinPluginTest, DescriptorMakesTheClassicPluginAndItsPane)
{
    const SkinPluginDescriptor d = ClassicSkinPlugin::descriptor();
    EXPECT_EQ(d.uuid, "91064DC5-113F-4F22-981D-E690026D96B9");
    EXPECT_EQ(d.name, "Classic skin");
    EXPECT_EQ(d.skinExtension, "wsz");
    ASSERT_TRUE(d.preferencesView);
    QWidget parent;
    // The pane is made as a child of the widget passed in, and that parent deletes it. The test
    // must not.
    QWidget* pane = d.preferencesView(&parent);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->parent(), &parent);
    ASSERT_TRUE(d.create);
    // A plug-in can be made without a library: the null pointer here is a valid argument.
    std::unique_ptr<SkinPlugin> made = d.create(host, queue, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->uuid(), d.uuid);
    // Made, not started: nothing is shown.
    EXPECT_FALSE(static_cast<ClassicSkinPlugin*>(made.get())->mainWindow()->isVisible());
}

TEST_F(ClassicSkinPluginTest, FirstRunShowsEveryWindowAtItsDefaultPlace)
{
    ClassicSkinPlugin& p = started();
    struct Case {
        Window* window;
        QPointF topLeft;
        QSizeF size;
        const char* title;
    };
    // The stack follows from the sizes: the main window's top is at 746, and each window is 116
    // high, so the next tops are 630 (equalizer), 514 (playlist) and 398 (album art). The library
    // starts at the main window's right edge, 26 + 275 = 301, and is as high as three of them, 3 x
    // 116 = 348.
    const std::vector<Case> cases{
        {p.mainWindow(), {26, 746}, {275, 116}, "Main Window"},
        {p.playlistWindow(), {26, 514}, {275, 116}, "Playlist Editor"},
        {p.equalizerWindow(), {26, 630}, {275, 116}, "Equalizer"},
        {p.albumArtWindow(), {26, 398}, {275, 116}, "Album Art"},
        {p.mediaLibraryWindow(), {301, 746}, {500, 348}, "Media Library"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(topLeft(c.window), c.topLeft) << c.title;
        EXPECT_EQ(c.window->frame().size(), c.size) << c.title;
        EXPECT_TRUE(c.window->isShownOnScreen()) << c.title;
        EXPECT_FALSE(c.window->isShaded()) << c.title;
        EXPECT_EQ(c.window->windowTitle(), c.title);
    }
    // The windows menu lists them in creation order.
    const QList<QAction*> items = p.menu()->actions();
    // Creation order is not the order of the stack on screen: the playlist comes before the
    // equalizer here. Item 3 is the album art, used further down.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), "Main Window");
    EXPECT_EQ(items[1]->text(), "Playlist Editor");
    EXPECT_EQ(items[2]->text(), "Equalizer");
    EXPECT_EQ(items[4]->text(), "Media Library");
    EXPECT_EQ(p.menu()->title(), "Windows");
    // Its items switch a window through the path that keeps the records
    // (the fake window system shows nothing, so the menu always shows).
    p.albumArtWindow()->setIsVisible(false);
    items[3]->trigger();
    EXPECT_TRUE(p.albumArtWindow()->isShownOnScreen());
    EXPECT_TRUE(WindowRecords::find(ClassicSkinConfig::shared().windows, WindowRecords::albumArtId)->isVisible);
    // The records follow at once; the library's view sits in its frame.
    EXPECT_EQ(ClassicSkinConfig::shared().windows.size(), 5u);
    // The plug-in took the library's widget into its own window, so the widget's top-level window
    // is now that one.
    EXPECT_EQ(library.widget.window(), p.mediaLibraryWindow());
    EXPECT_EQ(title(), p.defaultTitle());
}

TEST_F(ClassicSkinPluginTest, TheDesktopTitlesNameEachWindowAndWhatPlays)
{
    // Real windows on Qt's own window system: the title goes to the
    // window-system window when it shows.
    plugin = std::make_unique<ClassicSkinPlugin>(host, queue, &library, nullptr);
    // The null pointer above selects the real window system, where showing a window creates a
    // native one whose title can be read back.
    plugin->start();
    settle();
    ClassicSkinPlugin& p = *plugin;
    const std::vector<std::pair<Window*, const char*>> windows{{p.mainWindow(), "Kavio"},
                                                               {p.playlistWindow(), "Kavio Playlist"},
                                                               {p.equalizerWindow(), "Kavio Equalizer"},
                                                               {p.albumArtWindow(), "Kavio Album Art"},
                                                               {p.mediaLibraryWindow(), "Kavio Media Library"}};
    for (const auto& [window, title] : windows) {
        EXPECT_EQ(window->desktopTitle(), title);
        // The native window exists once the widget has been shown, so this and the next check stop
        // the test before a null handle is used.
        ASSERT_TRUE(window->isVisible()) << title;
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->title(), title);
    }
    const auto mainTitle = [&] { return p.mainWindow()->windowHandle()->title(); };
    struct Case {
        State state;
        std::optional<int> active;
        const char* title;
    };
    // The track's name needs both an active entry and a state other than stopped. Paused and
    // stalled still count as playing it, while playing with no active entry gives the plain
    // program name. Unlike the title line, the desktop title has no entry number.
    const std::vector<Case> cases{{State::playing(), 1, "Song 1 - Kavio"},
                                  {State::paused(), 1, "Song 1 - Kavio"},
                                  {State::stalled(40), 2, "Song 2 - Kavio"},
                                  {State::playing(), std::nullopt, "Kavio"},
                                  {State::stopped(), 1, "Kavio"}};
    for (const Case& c : cases) {
        host.state = c.state;
        queue.active = c.active;
        p.playbackStateChanged();
        EXPECT_EQ(mainTitle(), c.title);
    }
    // A new title of the playing entry reaches the desktop with the title line.
    host.state = State::playing();
    queue.active = 0;
    // An entry without a title is shown by its path.
    queue.items[0].title.reset();
    p.updateTitle();
    settle();
    EXPECT_EQ(mainTitle(), "/music/0.mp3 - Kavio");
    // The windows menu still lists the windows by their own names.
    EXPECT_EQ(p.mainWindow()->windowTitle(), "Main Window");
    EXPECT_EQ(p.menu()->actions()[0]->text(), "Main Window");
    // Hidden and shown again, a window keeps its desktop title.
    p.equalizerWindow()->setIsVisible(false);
    p.equalizerWindow()->setIsVisible(true);
    EXPECT_EQ(p.equalizerWindow()->windowHandle()->title(), "Kavio Equalizer");
    plugin.reset();
}

TEST_F(ClassicSkinPluginTest, SavedRecordsAreRestoredAndClamped)
{
    ClassicSkinConfig saved;
    const auto record = [](const QString& id, QPointF origin, std::optional<QSizeF> size, bool shaded, bool visible) {
        return ClassicSkinWindowConfig{id, origin, size, shaded, visible};
    };
    // Each record tries one rule: a size that isn't the window's to choose, a shaded window with a
    // width of its own, a hidden window without a size, a size out of bounds on both axes together
    // with a shaded flag the window can't have, and an id that no window has. The library gets no
    // record at all.
    saved.windows = {
        record(WindowRecords::mainId, {100, 700}, QSizeF(999, 999), false, true),
        record(WindowRecords::playlistId, {200, 500}, QSizeF(400, 232), true, true),
        record(WindowRecords::equalizerId, {300, 300}, std::nullopt, false, false),
        record(WindowRecords::albumArtId, {600, 400}, QSizeF(50, 1e9), true, true),
        record("no such window", {1, 1}, std::nullopt, false, true),
    };
    saved.common.dimWindowTitleBars = false;
    saveRecord(saved);
    ClassicSkinPlugin& p = started();

    EXPECT_EQ(ClassicSkinConfig::shared().common.dimWindowTitleBars, false);
    // The main window's size is its own, whatever the record says.
    EXPECT_EQ(p.mainWindow()->frame(), ScreenRect(100, 584, 275, 116));
    // Shaded at 400 wide, its top-left corner exactly the saved one.
    EXPECT_TRUE(p.playlistWindow()->isShaded());
    EXPECT_EQ(topLeft(p.playlistWindow()), QPointF(200, 500));
    // The strip is 14 high at the saved width. The saved height of 232 is not lost: it stays in
    // the unscaled size checked next, which is what unshading needs.
    EXPECT_EQ(p.playlistWindow()->frame().size(), QSizeF(400, 14));
    EXPECT_EQ(p.playlistWindow()->nonScaledFrameSize, QSizeF(400, 232));
    // Hidden stays hidden.
    EXPECT_EQ(topLeft(p.equalizerWindow()), QPointF(300, 300));
    EXPECT_FALSE(p.equalizerWindow()->isShownOnScreen());
    // The framed window opens unshaded with its size kept in bounds.
    EXPECT_FALSE(p.albumArtWindow()->isShaded());
    // The width of 50 is raised to the minimum of 275, and the height of 1e9 is cut to the maximum
    // of 16384.
    EXPECT_EQ(p.albumArtWindow()->frame().size(), QSizeF(275, 16384));
    // No record: the library takes its default.
    EXPECT_EQ(topLeft(p.mediaLibraryWindow()), QPointF(301, 746));

    // The unknown record is dropped by the next capture; the album art is
    // stored unshaded.
    p.saveConfig();
    // What the plug-in saved is read back from the host's records through the mapper, so this
    // covers the whole way to storage and not just the settings in memory.
    const ClassicSkinConfig stored = ConfigMapper::classicSkinConfig(host.records[0].entities, host.records[0].values);
    // Five again: the unknown id is gone, and the library, which had no record, now has one.
    ASSERT_EQ(stored.windows.size(), 5u);
    EXPECT_FALSE(WindowRecords::find(stored.windows, "no such window"));
    EXPECT_FALSE(WindowRecords::find(stored.windows, WindowRecords::albumArtId)->shaded);
    EXPECT_TRUE(WindowRecords::find(stored.windows, WindowRecords::playlistId)->shaded);
    EXPECT_EQ(WindowRecords::find(stored.windows, WindowRecords::playlistId)->size, QSizeF(400, 232));
    // The main window's size is left out of its record, because it comes from the skin and the
    // double-size setting.
    EXPECT_FALSE(WindowRecords::find(stored.windows, WindowRecords::mainId)->size);
    EXPECT_FALSE(stored.common.dimWindowTitleBars);
}

TEST_F(ClassicSkinPluginTest, DoubleSizeScalesOnlyTheMainAndEqualizerWindows)
{
    host.doubleSize = true;
    ClassicSkinPlugin& p = started();
    // Both sides double, 2 x 275 = 550 and 2 x 116 = 232, while the top-left corner stays: the
    // window grows to the right and downwards.
    EXPECT_EQ(p.mainWindow()->frame().size(), QSizeF(550, 232));
    EXPECT_EQ(p.equalizerWindow()->frame().size(), QSizeF(550, 232));
    EXPECT_EQ(p.playlistWindow()->frame().size(), QSizeF(275, 116));
    EXPECT_EQ(p.mediaLibraryWindow()->frame().size(), QSizeF(500, 348));
    EXPECT_EQ(topLeft(p.mainWindow()), QPointF(26, 746));
}

TEST_F(ClassicSkinPluginTest, DoubleSizeOnAndOffKeepsTheDockingOfTheLayoutBeforeTheSwitch)
{
    // The playlist grows downwards by its grip first, which takes the album
    // art docked below it along; the album art is then put back where it
    // was, so from 29 pixels on it lies over the playlist's lower part.
    struct Case {
        double gripDown;
        QPointF albumArtDoubled;
    };
    // Doubled, the main window and the equalizer are 232 high, so the tops move to 746 - 232 = 514
    // (equalizer), 514 - 232 = 282 (playlist) and, for an album art still touching it, 282 - 116 =
    // 166. An album art that overlaps the playlist keeps its 398.
    const std::vector<Case> cases{
        {0, {26, 166}}, // still docked below the playlist: it follows it down
        {29, {26, 398}}, // overlapped: it stays, as it is docked to nothing
        {87, {26, 398}},
        {116, {26, 398}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gripDown);
        host.doubleSize = false;
        // The last round's window records would otherwise be restored here instead of the
        // first-run layout that the numbers are based on.
        ClassicSkinConfig::shared() = ClassicSkinConfig();
        ClassicSkinPlugin& p = started();
        PlaylistWindow* list = p.playlistWindow();
        const ScreenRect before = list->frame();
        // The grip is taken 5 pixels in from the bottom-right corner. The mouse-down call needs
        // the point twice, relative to the window and on the screen, while the drag takes screen
        // points. Dragging down lowers y, hence the subtraction.
        const QPointF grip(before.maxX() - 5, before.minY() + 5);
        list->resizableMouseDown({before.width - 5, 5}, grip, 1);
        list->resizableMouseDragged(grip - QPointF(0, c.gripDown), false);
        list->resizableMouseUp();
        ASSERT_EQ(list->frame().height, 116 + c.gripDown);
        // The album art hung below the playlist and went down with its edge: 398 - 29 = 369 in the
        // second case.
        ASSERT_EQ(topLeft(p.albumArtWindow()), QPointF(26, 398 - c.gripDown));
        // Put back at 398, it covers the lower part of a playlist that has grown: at 145 high that
        // one reaches from 514 down to 369. With no growth the two merely touch, and touching is
        // what docks them.
        p.albumArtWindow()->setFrameTopLeftPoint({26, 398});

        const std::vector<Window*> windows{p.mainWindow(), p.equalizerWindow(), list, p.albumArtWindow(),
                                           p.mediaLibraryWindow()};
        std::vector<ScreenRect> frames;
        // The frames are noted before the switch, as turning double size off again must bring back
        // exactly these, overlaps included.
        for (Window* w : windows)
            frames.push_back(w->frame());

        host.doubleSize = true;
        // Changing the host's value alone moves nothing: the windows take it over when the plug-in
        // updates.
        p.updateAll();
        EXPECT_EQ(topLeft(p.mainWindow()), QPointF(26, 746));
        EXPECT_EQ(topLeft(p.equalizerWindow()), QPointF(26, 514));
        EXPECT_EQ(topLeft(list), QPointF(26, 282));
        EXPECT_EQ(topLeft(p.albumArtWindow()), c.albumArtDoubled);
        // The library is docked to the main window's right edge, which moves to 26 + 550 = 576.
        EXPECT_EQ(topLeft(p.mediaLibraryWindow()), QPointF(576, 746));

        host.doubleSize = false;
        p.updateAll();
        for (std::size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(windows[i]->frame(), frames[i]) << windows[i]->windowTitle().toStdString();
        plugin.reset();
    }
}

TEST_F(ClassicSkinPluginTest, GripResizingThePlaylistMovesTheWindowsDockedToItsEdges)
{
    // The first-run layout: the album art hangs below the playlist, the
    // library touches its right edge (and those of the main window and the
    // equalizer above it).
    struct Case {
        double right;
        double down;
        bool shaded;
        QSizeF size;
        QPointF albumArt;
        QPointF library;
    };
    // The playlist's size goes in steps of 25 across and 29 down, and in these cases a begun step
    // counts as a whole one: 40 down gives 2 x 29 = 58 and a height of 174, and 60 across gives 3
    // x 25 = 75 and a width of 350. The docked windows move by the stepped amount and not by the
    // mouse's: 398 - 58 = 340 and 301 + 75 = 376.
    const std::vector<Case> cases{
        {0, 29, false, {275, 145}, {26, 369}, {301, 746}},
        {0, 40, false, {275, 174}, {26, 340}, {301, 746}},
        {50, 0, false, {325, 116}, {26, 398}, {351, 746}},
        {60, 58, false, {350, 174}, {26, 340}, {376, 746}},
        // Shaded, only the width changes: the album art, which the shade
        // pulled up under the strip, stays there.
        {50, 58, true, {325, 14}, {26, 500}, {351, 746}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.right << " " << c.down << " " << c.shaded);
        ClassicSkinConfig::shared() = ClassicSkinConfig();
        ClassicSkinPlugin& p = started();
        PlaylistWindow* list = p.playlistWindow();
        // Shading comes before the frames are noted, since it already moves the album art up: the
        // strip is 14 high, so the art's top goes to 514 - 14 = 500.
        list->setShaded(c.shaded);
        const std::vector<Window*> windows = p.appWindows();
        std::vector<ScreenRect> before;
        for (Window* w : windows)
            before.push_back(w->frame());

        const ScreenRect frame = list->frame();
        // The shaded strip has its grip further from the right edge, 25 pixels instead of 5.
        const QPointF location = c.shaded ? QPointF(frame.width - 25, 5) : QPointF(frame.width - 5, 5);
        const QPointF grip(frame.minX() + location.x(), frame.minY() + location.y());
        list->resizableMouseDown(location, grip, 1);
        list->resizableMouseDragged(grip + QPointF(c.right, -c.down), false);
        EXPECT_EQ(list->frame().size(), c.size);
        // Resizing by the grip keeps the top-left corner, so growth goes to the right and down.
        EXPECT_EQ(topLeft(list), QPointF(26, 514));
        EXPECT_EQ(topLeft(p.albumArtWindow()), c.albumArt);
        EXPECT_EQ(topLeft(p.mediaLibraryWindow()), c.library);
        // The windows above stay where they are.
        EXPECT_EQ(p.mainWindow()->frame(), before[0]);
        // The frames are in creation order, which makes index 2 the equalizer and index 1 the
        // playlist.
        EXPECT_EQ(p.equalizerWindow()->frame(), before[2]);

        // Back to the press point in the same drag: every window is where it was.
        list->resizableMouseDragged(grip, false);
        list->resizableMouseUp();
        for (std::size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(windows[i]->frame(), before[i]) << windows[i]->windowTitle().toStdString();
        plugin.reset();
    }
}

TEST_F(ClassicSkinPluginTest, VisibilityChangesRewriteTheRecordsButMinimizingDoesNot)
{
    ClassicSkinPlugin& p = started();
    // Hiding as the windows menu does goes through the record-keeping path.
    p.equalizerWindow()->setIsVisible(false);
    // setIsVisible() is the call that keeps the records, in contrast to setIsVisibleSilently(),
    // which changes the screen alone.
    EXPECT_FALSE(WindowRecords::find(ClassicSkinConfig::shared().windows, WindowRecords::equalizerId)->isVisible);

    // Minimise: only the main window goes to the taskbar, the others hide
    // silently, and a save keeps their saved visibility.
    mainView()->minimizeButton->action(mainView()->minimizeButton);
    // The action is called with the button itself as sender, the way a click would.
    EXPECT_TRUE(p.mainWindow()->isMinimized());
    EXPECT_FALSE(p.playlistWindow()->isShownOnScreen());
    EXPECT_FALSE(p.mediaLibraryWindow()->isShownOnScreen());
    p.saveConfig();
    const ClassicSkinConfig stored = ConfigMapper::classicSkinConfig(host.records[0].entities, host.records[0].values);
    // The save happens while these windows are hidden by the minimise. Recording what is on screen
    // now would start the next session with them gone. The equalizer was hidden by choice and
    // stays recorded so.
    EXPECT_TRUE(WindowRecords::find(stored.windows, WindowRecords::playlistId)->isVisible);
    EXPECT_TRUE(WindowRecords::find(stored.windows, WindowRecords::mediaLibraryId)->isVisible);
    EXPECT_FALSE(WindowRecords::find(stored.windows, WindowRecords::equalizerId)->isVisible);
}

TEST_F(ClassicSkinPluginTest, ReopenRestoresSavedVisibilityAndNeverLeavesNothingShown)
{
    ClassicSkinPlugin& p = started();
    p.albumArtWindow()->setIsVisible(false); // hidden, and so recorded
    // Close with "close quits" off hides everything and records nothing.
    host.closeQuits = false;
    // The quit setting has to be off before the button's action runs, as the action asks the host
    // which of the two to do.
    mainView()->closeButton->action(mainView()->closeButton);
    for (Window* w : p.appWindows())
        EXPECT_FALSE(w->isShownOnScreen());
    // With visible windows reopening changes nothing.
    EXPECT_TRUE(p.handleReopen(true));
    EXPECT_TRUE(p.mainWindow()->isShownOnScreen());
    for (Window* w : p.appWindows())
        w->setIsVisibleSilently(false);
    // Forgets the raises made so far, so that the count below covers the reopening alone.
    system.raises.clear();
    EXPECT_TRUE(p.handleReopen(false));
    EXPECT_TRUE(p.mainWindow()->isShownOnScreen());
    EXPECT_TRUE(p.playlistWindow()->isShownOnScreen());
    EXPECT_FALSE(p.albumArtWindow()->isShownOnScreen());
    // Each window restored as visible was brought to the front.
    EXPECT_GE(std::count_if(system.raises.begin(), system.raises.end(),
                            [](const QString& r) { return r.startsWith("front"); }),
              4);

    // Every window recorded as hidden: the main window still comes back.
    for (Window* w : p.appWindows())
        w->setIsVisible(false);
    // Restoring the records as they are would show nothing, and the user would have no window to
    // click, so the main window is shown whatever its record says.
    EXPECT_TRUE(p.handleReopen(false));
    EXPECT_TRUE(p.mainWindow()->isShownOnScreen());
    EXPECT_FALSE(p.playlistWindow()->isShownOnScreen());
}

TEST_F(ClassicSkinPluginTest, CloseQuitsWhenTheSettingSaysSo)
{
    ClassicSkinPlugin& p = started();
    int quits = 0;
    // The handler takes the place of ending the process, so the test can count the quits.
    p.terminateHandler = [&] { ++quits; };
    host.closeQuits = true;
    QTest::mouseClick(mainView()->closeButton, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    // The plug-in leaves the closing to the handler and doesn't hide its windows first.
    EXPECT_TRUE(p.mainWindow()->isShownOnScreen());
}

TEST_F(ClassicSkinPluginTest, TransportButtonsOfBothWindowsDriveTheHost)
{
    started();
    struct Case {
        Button* main;
        Button* list;
        const char* call;
    };
    const std::vector<Case> cases{
        {mainView()->previousButton, listView()->previousButton, "previous"},
        {mainView()->playButton, listView()->playButton, "play"},
        {mainView()->pauseButton, listView()->pauseButton, "pause"},
        {mainView()->stopButton, listView()->stopButton, "stop"},
        {mainView()->nextButton, listView()->nextButton, "next"},
        {mainView()->ejectButton, listView()->ejectButton, "openFiles clear"},
    };
    for (const Case& c : cases) {
        for (Button* b : {c.main, c.list}) {
            // The log is emptied before each click, so the comparison proves exactly one call,
            // with no second one from the other window's button.
            host.calls.clear();
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(2, 2));
            EXPECT_EQ(host.calls, std::vector<std::string>{c.call}) << c.call;
        }
    }
    // Play on an empty queue asks for files instead.
    queue.items.clear();
    host.calls.clear();
    QTest::mouseClick(mainView()->playButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(host.calls, std::vector<std::string>{"openFiles clear"});
}

TEST_F(ClassicSkinPluginTest, VolumeAndBalanceShowFeedbackUntilRelease)
{
    started();
    const QString trackTitle = title();
    Slider* volume = mainView()->volumeSlider;
    volume->setIntegerValue(45);
    // Calling the action without a mouse press or release is like a knob held in mid-drag: the
    // value goes to the host at once, and the feedback text stays until release() ends it.
    plugin->playerController().volumeChanged(volume);
    EXPECT_EQ(host.volume_, 45);
    EXPECT_EQ(title(), "Volume: 45%");
    release(volume);
    // The track's title comes back through the queued title update, so it shows after the event
    // loop has run.
    settle();
    EXPECT_EQ(title(), trackTitle);

    // The centre catches the knob: up to 23 to either side becomes 0, and 24 is the first value
    // kept.
    const std::vector<std::tuple<int, int, const char*>> balances{{-23, 0, "Balance: Center"},
                                                                  {23, 0, "Balance: Center"},
                                                                  {24, 24, "Balance: 24% Right"},
                                                                  {-24, -24, "Balance: 24% Left"}};
    for (const auto& [moved, stored, text] : balances) {
        Slider* balance = mainView()->balanceSlider;
        balance->setIntegerValue(moved);
        plugin->playerController().balanceChanged(balance);
        EXPECT_EQ(host.balance_, stored) << moved;
        // The snapped value is written back to the slider as well, so the knob jumps to the centre
        // instead of resting beside it.
        EXPECT_EQ(balance->integerValue(), stored) << moved;
        EXPECT_EQ(title(), text);
    }
    // The equalizer's shade strip drives the same settings and texts.
    plugin->equalizerWindow()->setShaded(true);
    // The strip is a new view, so its controls are looked up after the shading. It must also start
    // with the volume set before, which the next lines check.
    auto* eqShade = qobject_cast<EqualizerShadeView*>(plugin->equalizerWindow()->contentView());
    ASSERT_NE(eqShade, nullptr);
    EXPECT_EQ(eqShade->volumeSlider->integerValue(), 45);
    eqShade->volumeSlider->setIntegerValue(80);
    eqShade->volumeSlider->action(eqShade->volumeSlider);
    EXPECT_EQ(host.volume_, 80);
    // A volume set in one window moves the slider in the other, and the text appears in the main
    // window although the mouse is on the equalizer.
    EXPECT_EQ(mainView()->volumeSlider->integerValue(), 80);
    EXPECT_EQ(title(), "Volume: 80%");
}

TEST_F(ClassicSkinPluginTest, ASkinWhoseHintsSaySoShowsFeedbackInTheStreamLine)
{
    const auto dir = makeTempDir("status");
    skins::writeCompleteSkin(dir);
    skins::writeFile(dir / "skin.hints", "[skin]\nmainwinOthertextVisible=1\nmainwinOthertextIsStatus=1\n");
    host.bitrate_ = 128;
    host.sampleRate_ = 44100;
    host.channels_ = 2;
    make();
    plugin->skinFolder = [dir] { return dir; };
    // The folder handler is only asked when a skin is loaded, so the reload has to follow it. Done
    // before start(), the windows come up with this skin's hints in force.
    plugin->reloadSkin();
    plugin->start();
    settle();
    const QString trackTitle = title();
    const QString stream = QStringLiteral("128 kbps, 44 kHz, stereo");
    EXPECT_EQ(mainView()->streamLine->text, stream);
    Slider* volume = mainView()->volumeSlider;
    volume->setIntegerValue(45);
    plugin->playerController().volumeChanged(volume);
    EXPECT_EQ(mainView()->streamLine->text, QStringLiteral("Volume: 45%"));
    // With the status going to the stream line, the title must not change while the knob is held.
    EXPECT_EQ(title(), trackTitle);
    release(volume);
    settle();
    EXPECT_EQ(mainView()->streamLine->text, stream);
    EXPECT_EQ(title(), trackTitle);
}

TEST_F(ClassicSkinPluginTest, PositionSeeksOnlyOnRelease)
{
    host.state = State::playing();
    host.seekable = true;
    host.duration_ = 296;
    host.position_ = 10;
    started();
    Slider* position = mainView()->positionSlider;
    // The slider's range is the track's length in seconds, so its value is a position without
    // conversion.
    EXPECT_EQ(position->maxValue(), 296);
    position->setIntegerValue(83);
    plugin->playerController().positionChanged(position);
    // 83 seconds is 1:23 and 296 is 4:56. 83 / 296 is 28.04 %, shown as 28.
    EXPECT_EQ(title(), "Seek to: 01:23/04:56 (28%)");
    EXPECT_TRUE(mainView()->positionSliderLocked);
    // Seeking at every move would make the sound jump about during the drag, so the host hears
    // nothing yet. The lock checked above keeps the tick from pulling the knob back to the playing
    // position.
    EXPECT_FALSE(host.called("seek 83"));
    // The tick leaves the held knob alone but counts on in the big digits.
    plugin->timerTick();
    EXPECT_EQ(position->integerValue(), 83);
    EXPECT_EQ(mainView()->timerDisplay->duration, 10);
    release(position);
    // One seek for the whole drag. The release also takes the lock off, and the digits show the
    // new position at once.
    EXPECT_EQ(host.count("seek 83"), 1);
    EXPECT_FALSE(mainView()->positionSliderLocked);
    EXPECT_EQ(mainView()->timerDisplay->duration, 83);

    // Shaded: the small digits preview the target and freeze until release.
    plugin->mainWindow()->setShaded(true);
    PlayerShadeView* shade = mainShade();
    ASSERT_NE(shade, nullptr);
    shade->positionSlider->setIntegerValue(100);
    plugin->playerController().positionChanged(shade->positionSlider);
    // Here the small digits follow the knob, while the big digits of the normal view kept showing
    // the playing position.
    EXPECT_EQ(shade->timerDisplay->duration, 100);
    host.position_ = 20;
    plugin->timerTick();
    // The host has moved on to 20, but neither the digits nor the knob may follow while the slider
    // is held.
    EXPECT_EQ(shade->timerDisplay->duration, 100);
    EXPECT_EQ(shade->positionSlider->integerValue(), 100);
}

TEST_F(ClassicSkinPluginTest, ClutterBarHoverTextsAndActions)
{
    started();
    const QString trackTitle = title();
    struct Case {
        int item;
        const char* hover;
        const char* call;
    };
    // A null call means that choosing the item must leave the host's call log empty. Items 1 and 3
    // change a setting, which is checked after the loop.
    const std::vector<Case> cases{{0, "Options menu", "showPreferences"},
                                  {1, "Enable always on top", nullptr},
                                  {2, "File info box", "showInfo"},
                                  {3, "Enable double size mode", nullptr},
                                  {4, "Visualization menu", nullptr}};
    for (const Case& c : cases) {
        host.calls.clear();
        // Hovering puts the item's description in the title line, and selecting runs the item and
        // lets the track's title return.
        mainView()->overItemHandler(c.item);
        EXPECT_EQ(title(), c.hover);
        mainView()->selectItemHandler(c.item);
        settle();
        EXPECT_EQ(title(), trackTitle) << c.item;
        if (c.call)
            EXPECT_EQ(host.calls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(host.calls.empty()) << c.item;
    }
    // A and D toggled their modes, and the windows follow.
    EXPECT_TRUE(host.onTop);
    EXPECT_TRUE(host.doubleSize);
    EXPECT_TRUE(plugin->mainWindow()->alwaysOnTop());
    EXPECT_EQ(plugin->mainWindow()->frame().size(), QSizeF(550, 232));
    EXPECT_TRUE(mainView()->clutterBar->alwaysOnTopEnabled);
    EXPECT_TRUE(mainView()->clutterBar->doubleSizedEnabled);
    mainView()->overItemHandler(3);
    // The hover text names what a click would do now, so it changes once the mode is on.
    EXPECT_EQ(title(), "Disable double size mode");
    // Releasing outside the bar runs nothing and still restores the title.
    host.calls.clear();
    // No value means that the mouse was released over no item.
    mainView()->selectItemHandler(std::nullopt);
    settle();
    EXPECT_EQ(title(), trackTitle);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ClassicSkinPluginTest, ClutterBarPanelsOpenOverTheTrackTitle)
{
    queue.active = 0;
    started();
    const QString trackTitle = title();
    ASSERT_EQ(trackTitle, "1. Song 0");
    // The options and file-info panels are modal: they run their own event
    // loop until closed. This one reads the title once the loop has run
    // what was already queued, then closes.
    std::optional<QString> titleWhileOpen;
    // The host calls this from within the plug-in's own click handling, so the handler returns
    // only after the panel has closed. A title restored after the host call would leave the hover
    // text standing for as long as the panel is open.
    host.panelOpened = [&] {
        QDialog panel;
        // Queued calls run in the order they were posted. The title update, if posted before the
        // panel opened, therefore runs before this one, which then sees its result and ends the
        // loop.
        QMetaObject::invokeMethod(
            &panel,
            [&] {
                titleWhileOpen = title();
                panel.accept();
            },
            Qt::QueuedConnection);
        panel.exec();
    };
    const std::vector<std::pair<int, const char*>> cases{{0, "Options menu"}, {2, "File info box"}};
    for (const auto& [item, hover] : cases) {
        titleWhileOpen.reset();
        mainView()->overItemHandler(item);
        EXPECT_EQ(title(), hover);
        mainView()->selectItemHandler(item);
        // The fallback text tells a panel that never ran apart from a wrong title in the failure
        // message.
        EXPECT_EQ(titleWhileOpen.value_or("(panel never ran)").toStdString(), trackTitle.toStdString()) << item;
        settle();
        EXPECT_EQ(title(), trackTitle) << item;
    }
}

TEST_F(ClassicSkinPluginTest, ToggleButtonsFollowWindowsAndQueue)
{
    ClassicSkinPlugin& p = started();
    PlayerNormalView* v = mainView();
    // A first run shows every window, so both buttons start lit.
    EXPECT_TRUE(v->playlistButton->isOn());
    EXPECT_TRUE(v->equalizerButton->isOn());
    QTest::mouseClick(v->playlistButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(p.playlistWindow()->isShownOnScreen());
    // The button shows the window's state and not its own press count: it goes dark because the
    // playlist is hidden.
    EXPECT_FALSE(v->playlistButton->isOn());
    QTest::mouseClick(v->equalizerButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(p.equalizerWindow()->isShownOnScreen());
    EXPECT_FALSE(v->equalizerButton->isOn());
    QTest::mouseClick(v->repeatButton, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(v->shuffleButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(queue.repeating_);
    EXPECT_TRUE(queue.shuffle_);
    EXPECT_TRUE(v->repeatButton->isOn());
    EXPECT_TRUE(v->shuffleButton->isOn());
}

TEST_F(ClassicSkinPluginTest, TimersFollowThePlaybackState)
{
    ClassicSkinPlugin& p = started();
    EXPECT_FALSE(p.isTickRunning());
    EXPECT_FALSE(p.isFlashRunning());

    host.state = State::playing();
    host.position_ = 65.9;
    host.duration_ = 200;
    p.playbackStateChanged();
    EXPECT_TRUE(p.isTickRunning());
    EXPECT_FALSE(p.isFlashRunning());
    // The test makes the tick itself, so it doesn't have to wait for the timer.
    p.timerTick();
    // Fractions of a second are cut off and not rounded: 65.9 shows as 65, in the digits and on
    // the position bar alike.
    EXPECT_EQ(mainView()->timerDisplay->duration, 65);
    EXPECT_EQ(mainView()->positionSlider->integerValue(), 65);
    EXPECT_EQ(listView()->timerDisplay->duration, 65);
    EXPECT_GT(host.fftReads, 0);
    // The default visualizer is the spectrum, which needs the transform and no waveform.
    EXPECT_EQ(host.waveReads, 0);

    host.state = State::paused();
    p.playbackStateChanged();
    EXPECT_FALSE(p.isTickRunning());
    EXPECT_TRUE(p.isFlashRunning());
    p.displayFlashTick();
    EXPECT_TRUE(p.displayFlashIsHidden());
    // isVisibleTo() tells whether the widget would show if its view did. isVisible() would be
    // false throughout, as the fake window system shows no real window.
    EXPECT_FALSE(mainView()->timerDisplay->isVisibleTo(mainView()));
    EXPECT_FALSE(listView()->timerDisplay->isVisibleTo(listView()));
    p.displayFlashTick();
    EXPECT_FALSE(p.displayFlashIsHidden());
    EXPECT_TRUE(mainView()->timerDisplay->isVisibleTo(mainView()));
    // Leaves the digits in their hidden phase on purpose, so that resuming has to bring them back
    // rather than find them shown by luck.
    p.displayFlashTick();

    // Resuming: the tick again, no flash, the digits shown.
    host.state = State::playing();
    p.playbackStateChanged();
    EXPECT_TRUE(p.isTickRunning());
    EXPECT_FALSE(p.isFlashRunning());
    EXPECT_FALSE(p.displayFlashIsHidden());
    EXPECT_TRUE(listView()->timerDisplay->isVisibleTo(listView()));

    host.state = State::stopped();
    // A stopped host has no position, and that missing value is what the tick takes for "no
    // stream".
    host.position_.reset();
    p.playbackStateChanged();
    EXPECT_FALSE(p.isTickRunning());
    EXPECT_FALSE(p.isFlashRunning());
    // Without a stream the tick touches nothing.
    mainView()->timerDisplay->duration = 7;
    p.timerTick();
    EXPECT_EQ(mainView()->timerDisplay->duration, 7);
}

TEST_F(ClassicSkinPluginTest, WithNoWindowOnScreenTheTickNeitherRunsNorReadsSamples)
{
    ClassicSkinPlugin& p = started();
    // The fake window system shows and hides without events: deliver the
    // ones Qt sends, to every window, after each change.
    const auto deliverVisibility = [&] {
        for (Window* w : p.appWindows()) {
            if (w->isShownOnScreen()) {
                QShowEvent e;
                QCoreApplication::sendEvent(w, &e);
            } else {
                QHideEvent e;
                QCoreApplication::sendEvent(w, &e);
            }
        }
        settle();
    };
    // Counts the display timer's runs and the analyser's reads over a few
    // tick periods.
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    const auto countOverTicks = [&](int ticks) {
        // Each measurement starts from zero, with the analyser's reads counted over the same span
        // as the ticks.
        counter.clear();
        host.fftReads = 0;
        QElapsedTimer clock;
        clock.start();
        // Waits until the tick ran `ticks` times when it runs, or for that
        // long when it doesn't.
        while (counter.ownTicks < ticks && clock.elapsed() < ticks * ClassicSkinPlugin::kTickIntervalMs * 20) {
            QTest::qWait(ClassicSkinPlugin::kTickIntervalMs);
            // A tick that isn't running gets as many periods as were asked for to prove itself
            // silent, five for countOverTicks(5). A running one may take up to 20 times as long,
            // which allows for a loaded machine.
            if (!p.isTickRunning() && clock.elapsed() >= ticks * ClassicSkinPlugin::kTickIntervalMs)
                break;
        }
    };
    // Set without telling the plug-in, so no timer runs yet when the windows are hidden.
    host.state = State::playing();
    host.position_ = 3;
    host.duration_ = 200;

    // Hidden to the tray: close with "close quits" off hides every window.
    host.closeQuits = false;
    mainView()->closeButton->action(mainView()->closeButton);
    deliverVisibility();
    p.playbackStateChanged(); // a new track starts while hidden
    // Playing alone would start the tick. With no window to draw in, it must wait.
    EXPECT_FALSE(p.isTickRunning());
    // Paused while hidden: no blink either.
    host.state = State::paused();
    p.playbackStateChanged();
    EXPECT_FALSE(p.isFlashRunning());
    host.state = State::playing();
    p.playbackStateChanged();
    countOverTicks(5);
    EXPECT_EQ(counter.ownTicks, 0);
    EXPECT_EQ(host.fftReads, 0);
    // Nothing may paint either, whichever timer might have asked for it.
    EXPECT_EQ(counter.total(), 0);

    // Back on screen: the tick runs and the analyser reads again.
    EXPECT_TRUE(p.handleReopen(false));
    deliverVisibility();
    // No change of the playback state is reported here: the windows' show events are enough to
    // start the tick.
    EXPECT_TRUE(p.isTickRunning());
    countOverTicks(3);
    EXPECT_GE(counter.ownTicks, 3);
    EXPECT_GT(host.fftReads, 0);

    // Minimised: the main window goes to the taskbar, the others hide.
    mainView()->minimizeButton->action(mainView()->minimizeButton);
    deliverVisibility();
    EXPECT_FALSE(p.isTickRunning());
    countOverTicks(5);
    EXPECT_EQ(counter.ownTicks, 0);
    EXPECT_EQ(host.fftReads, 0);

    // The playlist alone still shows the time.
    p.playlistWindow()->setIsVisible(true);
    deliverVisibility();
    // One window on screen is enough, and it needn't be the main one.
    EXPECT_TRUE(p.isTickRunning());
    qApp->removeEventFilter(&counter);
}

TEST_F(ClassicSkinPluginTest, TheVisualizerReadsOnlyWhatItsTypeNeeds)
{
    ClassicSkinPlugin& p = started();
    // The tick reads nothing without a position, so one is set even though the host isn't playing.
    host.position_ = 1;
    const std::vector<std::tuple<ClassicSkinVisStyle, int, int, bool>> cases{
        {ClassicSkinVisStyle::spectrum, 1, 0, true},
        {ClassicSkinVisStyle::oscilloscope, 0, 1, true},
        {ClassicSkinVisStyle::off, 0, 0, false}};
    for (const auto& [type, fft, wave, picture] : cases) {
        ClassicSkinConfig::shared().visualizer.type = type;
        // The changed type reaches the visualizer through the update. The counters are cleared
        // after it, so that they hold the reads of the one tick that follows.
        p.updateAll();
        host.fftReads = host.waveReads = 0;
        p.timerTick();
        EXPECT_EQ(host.fftReads, fft);
        EXPECT_EQ(host.waveReads, wave);
        // Switched off, the visualizer must also drop its last picture and not leave it frozen.
        EXPECT_EQ(mainView()->visualizer->hasPicture(), picture);
    }
}

// The timers Qt runs for the plug-in, its windows and everything in them.
std::vector<QAbstractEventDispatcher::TimerInfo> runningTimers(const ClassicSkinPlugin& p)
{
    std::vector<const QObject*> objects{&p};
    for (QObject* child : p.findChildren<QObject*>())
        objects.push_back(child);
    // The windows are top-level and needn't be children of the plug-in, so searching from the
    // plug-in alone could miss the timers in them.
    for (Window* window : p.appWindows()) {
        objects.push_back(window);
        for (QObject* child : window->findChildren<QObject*>())
            objects.push_back(child);
    }
    std::vector<QAbstractEventDispatcher::TimerInfo> timers;
    // Asking the event dispatcher finds the timers that really run, including any that no method
    // of the plug-in reports. It wants a non-const object, hence the cast.
    for (const QObject* object : objects)
        for (const auto& info : QAbstractEventDispatcher::instance()->registeredTimers(const_cast<QObject*>(object)))
            timers.push_back(info);
    return timers;
}

TEST_F(ClassicSkinPluginTest, OneDisplayTimerRunsOnlyWhileSomethingMoves)
{
    ClassicSkinPlugin& p = started();
    queue.active = 0;
    host.position_ = 3;
    host.duration_ = 100;
    const QString fits = QStringLiteral("Short");
    // Far wider than the title line, so it has to scroll.
    const QString scrolls(60, u'x');
    const int tick = ClassicSkinPlugin::kTickIntervalMs;
    const int blink = ClassicSkinPlugin::kBlinkIntervalMs;
    const int marquee = TitleDisplay::kScrollIntervalMs;
    // The rows follow on from each other in one plug-in, so each also checks that the timer of the
    // row before was stopped. Playing leaves one timer even with a scrolling title, since two
    // would wake the program twice for one picture. Paused with a long title needs two, as the
    // blink is too slow to move text.
    const struct {
        State state;
        QString title;
        std::vector<int> intervals; // of the timers that run, shortest first
    } cases[] = {
        {State::stopped(), fits, {}},
        {State::playing(), fits, {tick}},
        {State::paused(), fits, {blink}},
        {State::playing(), fits, {tick}},
        {State::stopped(), fits, {}},
        // A title too long to stand still runs by its own timer, unless the
        // tick runs: then the tick moves it.
        {State::stopped(), scrolls, {marquee}},
        {State::playing(), scrolls, {tick}},
        {State::paused(), scrolls, {marquee, blink}},
    };
    TitleDisplay* titleDisplay = mainView()->titleDisplay;
    for (const auto& c : cases) {
        // The title is set on the active entry, and both the state and the title have to be
        // announced: the first picks the timers, the second decides whether the text scrolls.
        queue.items[0].title = c.title;
        host.state = c.state;
        p.playbackStateChanged();
        p.updateTitleText();
        settle();
        SCOPED_TRACE(std::to_string(static_cast<int>(c.state.kind)) + " " + c.title.toStdString());
        const bool scrolling = c.title == scrolls;
        ASSERT_EQ(titleDisplay->isScrolling(), scrolling) << title().toStdString();
        std::vector<int> intervals;
        for (const auto& info : runningTimers(p))
            intervals.push_back(info.interval);
        // The timers are found in the order of the objects, which means nothing, so they are
        // sorted as the expected lists are.
        std::sort(intervals.begin(), intervals.end());
        EXPECT_EQ(intervals, c.intervals);
        if (scrolling) { // the text moves, by whichever timer runs
            // A running timer proves little by itself, so the text's offset has to change as well.
            const double from = titleDisplay->offset();
            EXPECT_TRUE(QTest::qWaitFor([&] { return titleDisplay->offset() != from; }, 5000));
        }
    }
}

TEST_F(ClassicSkinPluginTest, ACoveredWindowIsNotReadForNorRedrawnByTheTick)
{
    ClassicSkinPlugin& p = started();
    host.state = State::playing();
    host.duration_ = 200;
    host.position_ = 10;
    p.playbackStateChanged();
    p.timerTick();
    ASSERT_EQ(mainView()->timerDisplay->duration, 10);
    ASSERT_EQ(listView()->timerDisplay->duration, 10);
    // Covered means shown but entirely behind something else. The window still exists for the
    // user, so its state is kept, but drawing it would be wasted work.
    const struct {
        const char* what;
        std::set<const QWidget*> covered;
        bool mainMoves, listMoves;
    } cases[] = {
        {"main window covered", {p.mainWindow()}, false, true},
        {"playlist covered", {p.playlistWindow()}, true, false},
        {"both covered", {p.mainWindow(), p.playlistWindow()}, false, false},
        {"nothing covered", {}, true, true},
    };
    double position = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system.covered = c.covered;
        // A covered view keeps the value it had. The position runs 11, 12, 13, 14: the main window
        // shows 10, 12, 12, 14 and the playlist 11, 11, 11, 14, so each catches up in one step
        // when it is uncovered.
        const long long mainBefore = *mainView()->timerDisplay->duration;
        const long long listBefore = *listView()->timerDisplay->duration;
        position += 1;
        host.position_ = position;
        host.fftReads = 0;
        p.timerTick();
        // The analyser is in the main window, so that window alone decides whether samples are
        // read.
        EXPECT_EQ(host.fftReads, c.mainMoves ? 1 : 0);
        EXPECT_EQ(*mainView()->timerDisplay->duration, c.mainMoves ? (long long)position : mainBefore);
        EXPECT_EQ(mainView()->positionSlider->integerValue(), c.mainMoves ? int(position) : int(mainBefore));
        EXPECT_EQ(*listView()->timerDisplay->duration, c.listMoves ? (long long)position : listBefore);
    }
    // A covered window still counts as shown: its toggle button stays lit.
    system.covered = {p.playlistWindow()};
    // A full update looks at visibility again, which is where a covered window could be mistaken
    // for a hidden one.
    p.updateAll();
    EXPECT_TRUE(mainView()->playlistButton->isOn());
}

TEST_F(ClassicSkinPluginTest, TitleLineAndPlaylistTimes)
{
    queue.fill(5);
    queue.items[3].title = "Song";
    queue.items[3].duration = 125;
    queue.items[1].duration = 30;
    queue.items[2].duration = 45;
    // Chosen so that the lengths add up to a round hour: 3400 + 30 + 45 + 125 = 3600. The fifth
    // entry has no length set here and adds nothing.
    queue.items[0].duration = 3600 - 200;
    queue.active = 3;
    ClassicSkinPlugin& p = started();
    // The number is the index plus one, and 125 seconds are written 2:05.
    EXPECT_EQ(title(), "4. Song (2:05)");
    EXPECT_EQ(listView()->infoDisplay->text, "0:00/1:00:00");
    queue.items[1].selected = queue.items[2].selected = true;
    p.updateTitleText();
    // The first time is that of the selected entries, 30 + 45 = 75 seconds, and the second that of
    // the whole list.
    EXPECT_EQ(listView()->infoDisplay->text, "1:15/1:00:00");

    ClassicSkinConfig::shared().common.displayPlaylistPosition = false;
    queue.items[3].title.reset();
    queue.items[3].duration.reset();
    p.updateTitleText();
    // Without the position, the title and the length, the path is all that remains. An unknown
    // length leaves no empty brackets behind.
    EXPECT_EQ(title(), "/music/3.mp3");

    // Shaded, the song line shows the title and its length apart.
    queue.items[3].title = "Song";
    queue.items[3].duration = 125;
    ClassicSkinConfig::shared().common.displayPlaylistPosition = true;
    p.playlistWindow()->setShaded(false);
    p.playlistWindow()->setShaded(true);
    settle();
    auto* shade = qobject_cast<PlaylistShadeView*>(p.playlistWindow()->contentView());
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->plSongDisplay->text, "4. Song");
    EXPECT_EQ(shade->plSongDisplay->duration, "2:05");

    // Nothing active: the default title.
    queue.active.reset();
    p.updateTitleText();
    EXPECT_EQ(title(), p.defaultTitle());
    // The shaded playlist has its own text for nothing active, different from the main window's
    // default title.
    EXPECT_EQ(shade->plSongDisplay->text, "No file");
}

TEST_F(ClassicSkinPluginTest, RowsAndTitleDisplaysShowTheEntryByTheUsersTemplate)
{
    queue.fill(2);
    PlaylistItem& entry = queue.items[0];
    // The entry is marked as having its tags read before it is given an artist, an album and a
    // track number.
    entry.tags = PlaylistItem::Tags::read;
    entry.artist = QStringLiteral("Artist");
    entry.title = QStringLiteral("Song");
    entry.album = QStringLiteral("Album");
    entry.trackNumber = 3;
    entry.duration = 125;
    queue.active = 0;
    host.state = State::playing();
    ClassicSkinPlugin& p = started();
    const PlaylistRowDrawer& rows = listView()->playlistView->rowDrawer();
    // The title line adds the entry number and the length around the templated text. A row has the
    // number without the length, and the desktop title has neither.
    EXPECT_EQ(title(), "1. Artist - Song (2:05)");
    EXPECT_EQ(rows.rowText(entry, 1, 2), "1. Artist - Song");
    EXPECT_EQ(p.mainWindow()->desktopTitle(), "Artist - Song - Kavio");

    // A new template reaches the rows and both title displays with the
    // settings, from the one value the host hands out.
    host.rows.titleFormat = QStringLiteral("%track%. %title% (%album%)");
    p.updateAll();
    // Two numbers stand side by side: "1." is the place in the list, and "3." is the track number
    // that the template asks for.
    EXPECT_EQ(title(), "1. 3. Song (Album) (2:05)");
    EXPECT_EQ(rows.rowText(entry, 1, 2), "1. 3. Song (Album)");
    EXPECT_EQ(p.mainWindow()->desktopTitle(), "3. Song (Album) - Kavio");
    // The shaded view is built after the template changed, so this also checks that a new view
    // starts with the current one.
    p.playlistWindow()->setShaded(true);
    settle();
    auto* shade = qobject_cast<PlaylistShadeView*>(p.playlistWindow()->contentView());
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->plSongDisplay->text, "1. 3. Song (Album)");
    // An entry the template has nothing to show of shows its path.
    queue.items[1].title.reset();
    EXPECT_EQ(rows.rowText(queue.items[1], 2, 2), "2. /music/1.mp3");
}

TEST_F(ClassicSkinPluginTest, TitleUpdatesFromAnotherThreadRunOnTheMainThread)
{
    queue.active = 0;
    ClassicSkinPlugin& p = started();
    // A marker that tells whether the update has run yet.
    mainView()->titleDisplay->text = QString("stale");
    std::thread worker([&] { p.updateTitle(); });
    worker.join();
    // The worker has finished, and still the title is unchanged: the call merely posted the work.
    // Setting a widget's text from another thread is not allowed in Qt, so this order has to hold.
    EXPECT_EQ(title(), "stale");
    settle();
    EXPECT_EQ(title(), "1. Song 0");
}

TEST_F(ClassicSkinPluginTest, EqualizerSlidersSwitchesAndPresets)
{
    // Eleven values: the preamp comes first, and the bands follow. The scale runs downwards: 0 is
    // +12 dB, 31 is 0 dB and 63 is -12 dB.
    host.eqValues = {31, 0, 31, 31, 31, 63, 31, 31, 31, 31, 31};
    started();
    EqualizerNormalView* eq = eqView();
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->sliderValues(), host.eqValues);
    const QString trackTitle = title();

    const std::vector<std::tuple<int, int, const char*>> cases{
        {0, 0, "EQ: PREAMP: +12.0 DB"}, {4, 31, "EQ: 600HZ: +0.0 DB"}, {5, 63, "EQ: 1KHZ: -12.0 DB"}};
    for (const auto& [tag, value, text] : cases) {
        Slider* s = eq->sliders[static_cast<size_t>(tag)];
        // The slider counts upwards and the stored value downwards, so each is the maximum minus
        // the other. Passing a value straight through would turn a boost into a cut.
        s->setIntegerValue(EqualizerNormalView::maxValue - value);
        eq->sliderChanged(s);
        // The slider's place in the row is also its index in the values, which is how the right
        // band is changed.
        EXPECT_EQ(host.eqValues[static_cast<size_t>(tag)], value);
        EXPECT_EQ(title(), text);
    }
    release(eq->sliders[5]);
    settle();
    EXPECT_EQ(title(), trackTitle);

    QTest::mouseClick(eq->enableEqButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(host.eqOn);
    EXPECT_TRUE(eq->enableEqButton->isOn());
    QTest::mouseClick(eq->autoButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(host.eqAuto);
    EXPECT_TRUE(eq->autoButton->isOn());
    QTest::mouseClick(eq->presetButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(host.presetsMenu.isVisible());
    host.presetsMenu.hide();

    // Shaded main window: the values still go out, no text is shown.
    plugin->mainWindow()->setShaded(true);
    // The equalizer's view is still valid, as only the main window was rebuilt. That window now
    // has no normal view to put a text in, and the change must get through to the host all the
    // same.
    host.calls.clear();
    eq->sliders[1]->setIntegerValue(10);
    eq->sliderChanged(eq->sliders[1]);
    EXPECT_TRUE(host.called("eqValues"));
}

TEST_F(ClassicSkinPluginTest, PlaylistStripsRunTheQueueCommands)
{
    started();
    struct Case {
        PopupButton* button;
        int item;
        const char* hostCall;
        const char* queueCall;
    };
    PlaylistNormalView* v = listView();
    // A null call means that this side must not be called at all. The last two rows use item
    // numbers that the strips give no command, and these have to be ignored.
    const std::vector<Case> cases{
        {v->addButton, 0, "openFiles add", nullptr},
        {v->addButton, 1, "openFolder add", nullptr},
        {v->addButton, 2, "openUrl add", nullptr},
        {v->removeButton, 0, nullptr, "removeSelected"},
        {v->removeButton, 1, nullptr, "cropSelected"},
        {v->removeButton, 2, nullptr, "clear"},
        {v->selectButton, 0, nullptr, "selectAll"},
        {v->selectButton, 1, nullptr, "deselectAll"},
        {v->selectButton, 2, nullptr, "invertSelection"},
        {v->miscButton, 1, "showInfo", nullptr},
        {v->listButton, 0, "openPlaylist", nullptr},
        {v->listButton, 1, "savePlaylist", nullptr},
        {v->listButton, 2, nullptr, "clear"},
        {v->addButton, 3, nullptr, nullptr},
        {v->listButton, 7, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        queue.calls.clear();
        c.button->onAction(c.item);
        // Both logs are compared for every item, so a command that reached the right side and the
        // wrong one too would fail.
        EXPECT_EQ(host.calls, c.hostCall ? std::vector<std::string>{c.hostCall} : std::vector<std::string>{});
        EXPECT_EQ(queue.calls, c.queueCall ? std::vector<std::string>{c.queueCall} : std::vector<std::string>{});
    }

    // The strips' menus open at the pointer; an item runs its command once.
    QTest::mouseMove(v, QPoint(30, 100));
    // An empty text marks a separator at that place in the menu.
    const std::vector<std::tuple<PopupButton*, int, std::vector<std::string>>> menus{
        {v->removeButton, 3, {"removeMissingFiles", "physicallyRemoveSelected"}},
        {v->miscButton, 0, {"generateHtmlPlaylist", "", "rebuildSelectedTitles"}},
        {v->miscButton,
         2,
         {"sortByTitle", "sortByArtist", "sortByAlbum", "sortByTrackNumber", "sortByLength", "sortByFilename",
          "sortByPathAndFilename", "", "reverseList", "randomize"}}};
    for (const auto& [button, item, commands] : menus) {
        button->onAction(item);
        // The controller keeps the menu it opened last, which lets the test reach the entries
        // without looking for a popup on screen.
        QMenu* menu = plugin->playlistController().lastStripMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(commands.size()));
        for (size_t i = 0; i < commands.size(); ++i) {
            QAction* entry = menu->actions()[static_cast<qsizetype>(i)];
            EXPECT_EQ(entry->isSeparator(), commands[i].empty());
            if (commands[i].empty())
                continue;
            queue.calls.clear();
            entry->trigger();
            // Triggered once, run once: a menu wired up a second time would show here as a doubled
            // command.
            EXPECT_EQ(queue.calls, std::vector<std::string>{commands[i]});
        }
        menu->hide();
    }
}

TEST_F(ClassicSkinPluginTest, TheSortMenuSortsTheRealQueueByTheEntriesFields)
{
    PlaylistManager real;
    const auto entry = [](const char* path, const char* title, std::optional<QString> artist, const char* album,
                          int track, int64_t length) {
        // The fields are given as if read from the file, so the sort has titles, artists and
        // numbers without any file on disk.
        PlaylistItem item{QString::fromLatin1(path)};
        item.tags = PlaylistItem::Tags::read;
        item.title = QString::fromLatin1(title);
        item.artist = std::move(artist);
        item.album = QString::fromLatin1(album);
        item.trackNumber = track;
        item.duration = length;
        return item;
    };
    // The entries differ in every field, and their texts mix upper and lower case. The third has
    // no artist, and two share the album "B", so missing values and ties are covered too.
    real.appendRestoredItems({entry("/m/1.mp3", "Charlie", QStringLiteral("beta"), "B", 2, 30),
                              entry("/m/2.mp3", "alpha", QStringLiteral("Alpha"), "B", 1, 10),
                              entry("/m/3.mp3", "Bravo", std::nullopt, "A", 5, 20)});
    plugin = std::make_unique<ClassicSkinPlugin>(host, real, &library, &system);
    plugin->start();
    settle();
    PlaylistNormalView* v = listView();
    QTest::mouseMove(v, QPoint(30, 100));
    const auto choose = [&](const char* text) {
        v->miscButton->onAction(2);
        QMenu* menu = plugin->playlistController().lastStripMenu();
        ASSERT_NE(menu, nullptr);
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String(text))
                found = action;
        ASSERT_NE(found, nullptr) << text;
        found->trigger();
        menu->hide();
        // The real queue does its work on a queue of its own. An empty job run there in sync
        // returns when the sort before it is done, so the order can be read without a race.
        real.queue().sync([] {});
    };
    const auto order = [&] {
        QStringList paths;
        for (int i = 0; i < plugin->playlistController().count(); ++i)
            paths << plugin->playlistController().item(i)->path;
        return paths;
    };
    // The missing artist sorts first. In album "B" the entries keep their path order, 1 before 2,
    // because nothing else separates them. The track number isn't the sole key of its case: by
    // number alone the order would be 2, 1, 3 (tracks 1, 2 and 5).
    const struct {
        const char* item;
        QStringList order;
        const char* firstRow;
    } cases[] = {
        {"Sort list by artist", {"/m/3.mp3", "/m/2.mp3", "/m/1.mp3"}, "1. Bravo"},
        {"Sort list by album", {"/m/3.mp3", "/m/1.mp3", "/m/2.mp3"}, "1. Bravo"},
        {"Sort list by track number", {"/m/3.mp3", "/m/2.mp3", "/m/1.mp3"}, "1. Bravo"},
        {"Sort list by length", {"/m/2.mp3", "/m/3.mp3", "/m/1.mp3"}, "1. Alpha - alpha"},
        // Case doesn't order the titles: "alpha" comes before "Bravo" (by
        // code points it would come last).
        {"Sort list by title", {"/m/2.mp3", "/m/3.mp3", "/m/1.mp3"}, "1. Alpha - alpha"},
    };
    for (const auto& c : cases) {
        // Every case starts from the path order. Otherwise the result of a tie would depend on the
        // case before.
        choose("Sort list by path and file name");
        EXPECT_EQ(order(), QStringList({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}));
        choose(c.item);
        EXPECT_EQ(order(), c.order) << c.item;
        const PlaylistRowDrawer& rows = listView()->playlistView->rowDrawer();
        // The row is drawn from the entry now first, which shows that the list reads the sorted
        // queue. An entry without an artist has its title alone.
        EXPECT_EQ(rows.rowText(*plugin->playlistController().item(0), 1, 3), QString::fromUtf8(c.firstRow)) << c.item;
    }
    // The queue is a local of this test and is destroyed before TearDown() runs, so the plug-in
    // that refers to it has to go here.
    plugin.reset();
}

TEST_F(ClassicSkinPluginTest, TheListReadsAndEditsTheQueueThroughThePlugin)
{
    queue.fill(6);
    queue.items[5].selected = queue.items[2].selected = true;
    queue.active = 1;
    PlaylistController& p = started().playlistController();
    EXPECT_EQ(p.count(), 6);
    // The lowest selected index counts, not the one selected first.
    EXPECT_EQ(p.firstSelectedIndex(), 2);
    EXPECT_TRUE(p.isItemSelected(5));
    EXPECT_FALSE(p.isItemSelected(6));
    // Index 6 is one past the end of six entries. It gives an empty result and isn't an error.
    EXPECT_FALSE(p.item(6));
    EXPECT_EQ(p.item(1)->title, "Song 1");
    EXPECT_EQ(p.activeIndex(), 1);
    queue.items[5].selected = queue.items[2].selected = false;
    EXPECT_FALSE(p.firstSelectedIndex());

    // Activating takes two steps on two objects: the queue gets the new active entry, and then the
    // host is told to play.
    p.activateItem(4);
    EXPECT_EQ(queue.calls.back(), "active 4");
    EXPECT_EQ(host.calls.back(), "play");
    p.swapItems(3, 2);
    // The index is handed on as it is, although the queue has six entries: bringing 9 into range
    // is left to the queue. The log holds the index and the number of paths.
    p.insert({"/a", "/b"}, 9);
    p.selectItem(1);
    p.deselectItem(1);
    p.deselectAll();
    const std::vector<std::string> expected{"active 4", "swap 3 2",   "insert 9 2",
                                            "select 1", "deselect 1", "deselectAll"};
    EXPECT_EQ(queue.calls, expected);
    // The list is wired to the plug-in's playlist controller in both directions.
    PlaylistView* list = listView()->playlistView;
    // Both roles are filled by the same controller: the list asks it for rows and reports clicks
    // to it.
    EXPECT_EQ(listView()->delegate(), &p);
    EXPECT_EQ(listView()->dataSource(), &p);
    EXPECT_GT(list->visibleRows(), 0);
    p.showContextMenu(QPoint(40, 40));
    EXPECT_TRUE(host.playlistMenu.isVisible());
    host.playlistMenu.hide();
}

TEST_F(ClassicSkinPluginTest, LibraryRowsDroppedOnTheListReachTheQueueInDragOrder)
{
    Config config;
    MLController realLibrary(host, config);
    // A real library is used here, because the rows have to be read by the codec and not answered
    // by the fake.
    plugin = std::make_unique<ClassicSkinPlugin>(host, queue, &realLibrary, &system);
    plugin->start();
    settle();

    MLClipboardCodec::Payload payload;
    payload.source = MLClipboardCodec::Source::playlist;
    // Each item tries one way to name a track: a path, an address of a kind that can't be played,
    // a web address, a path with an address beside it (the path wins), and a file URL, which
    // becomes a plain path. Four of the five are left.
    payload.items = {{7, QStringLiteral("/music/c.flac"), {}},
                     {std::nullopt, {}, QStringLiteral("ftp://radio/skipped")},
                     {std::nullopt, {}, QStringLiteral("https://radio.example/live")},
                     {3, QStringLiteral("/music/a b.mp3"), QStringLiteral("http://ignored/for/the/path")},
                     {std::nullopt, {}, QUrl::fromLocalFile(QStringLiteral("/music/z.ogg")).toString()}};
    QMimeData rows;
    MLClipboardCodec::write(rows, payload);
    // A file URL beside the rows is not what the list takes.
    rows.setUrls({QUrl::fromLocalFile(QStringLiteral("/elsewhere.mp3"))});
    ASSERT_TRUE(dropOnList(rows, 1));
    ASSERT_EQ(queue.inserted.size(), 1u);
    EXPECT_EQ(queue.inserted.back(),
              (QStringList{"/music/c.flac", "https://radio.example/live", "/music/a b.mp3", "/music/z.ogg"}));
    // Inserted at the row dropped on, as one batch of four, which keeps the drag's order.
    EXPECT_EQ(queue.calls.back(), "insert 1 4");

    // After the playlist window is rebuilt the list still reads library rows.
    plugin->playlistWindow()->setShaded(true);
    // Shading and unshading make a new list view, which has to be given the library again. Without
    // that, these rows would no longer be understood.
    plugin->playlistWindow()->setShaded(false);
    ASSERT_TRUE(dropOnList(rows, 0));
    EXPECT_EQ(queue.inserted.back().size(), 4);
    EXPECT_EQ(queue.calls.back(), "insert 0 4");

    // Broken rows are refused and logged; with file URLs beside them the
    // files are taken instead.
    LogCapture capture;
    const size_t before = queue.inserted.size();
    // Four kinds of damage: a path that isn't text, a source that doesn't exist, valid JSON that
    // isn't an object, and bytes that aren't UTF-8 text at all.
    const std::vector<QByteArray> broken{"{\"source\":\"songs\",\"items\":[{\"path\":5}]}",
                                         "{\"source\":\"elsewhere\",\"items\":[]}", "[1,2]", "\xff\xfe"};
    for (const QByteArray& bytes : broken) {
        QMimeData bad;
        bad.setData(MLClipboardCodec::mimeType(), bytes);
        EXPECT_FALSE(dropOnList(bad, 1)) << bytes.toStdString();
    }
    EXPECT_TRUE(capture.containsError("Can't read the dropped library rows"));
    // Valid rows of which none can be played are refused as well.
    MLClipboardCodec::Payload unplayable;
    unplayable.items = {{std::nullopt, {}, QStringLiteral("ftp://radio/x")}, {5, {}, {}}};
    QMimeData nothing;
    MLClipboardCodec::write(nothing, unplayable);
    EXPECT_FALSE(dropOnList(nothing, 1));
    // Refusing has to mean that the queue wasn't called, not even with an empty list.
    EXPECT_EQ(queue.inserted.size(), before);

    QMimeData badWithFiles;
    badWithFiles.setData(MLClipboardCodec::mimeType(), "not json");
    badWithFiles.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/file.wav"))});
    // Damaged rows don't spoil the drop as long as there is something else to take.
    ASSERT_TRUE(dropOnList(badWithFiles, 2));
    EXPECT_EQ(queue.inserted.back(), QStringList{"/music/file.wav"});
    // The library and its settings are locals of this test, so the plug-in has to let go of them
    // before they end.
    plugin.reset();
}

TEST_F(ClassicSkinPluginTest, TheListAsksThePluginsLibraryAndReadsOnlyFilesWithoutOne)
{
    // Differs from the file URL in the same drop, so the inserted path tells which of the two was
    // used.
    library.rows = QStringList{"/from/library.mp3"};
    started();
    QMimeData mime;
    // The fake library doesn't parse the data, so its content is of no account. What counts is
    // that the library is asked first.
    mime.setData(MLClipboardCodec::mimeType(), "anything");
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/from/urls.mp3"))});
    ASSERT_TRUE(dropOnList(mime, 0));
    ASSERT_EQ(library.readFormats.size(), 1u);
    EXPECT_TRUE(library.readFormats[0].contains(MLClipboardCodec::mimeType()));
    EXPECT_EQ(queue.inserted.back(), QStringList{"/from/library.mp3"});

    // A plug-in made without a library reads the same drop as files.
    plugin.reset();
    plugin = std::make_unique<ClassicSkinPlugin>(host, queue, nullptr, &system);
    plugin->start();
    settle();
    ASSERT_TRUE(dropOnList(mime, 0));
    EXPECT_EQ(queue.inserted.back(), QStringList{"/from/urls.mp3"});
    // Still the one question from before: a plug-in without a library has nobody to ask.
    EXPECT_EQ(library.readFormats.size(), 1u);
}

TEST_F(ClassicSkinPluginTest, ShadingRewiresEveryWindow)
{
    ClassicSkinPlugin& p = started();
    // Each round throws the views away and makes new ones. The second starts from views that were
    // themselves rebuilt, so wiring that was done once at the start would be caught.
    for (int round = 0; round < 2; ++round) {
        p.mainWindow()->setShaded(true);
        p.mainWindow()->setShaded(false);
        p.playlistWindow()->setShaded(true);
        p.playlistWindow()->setShaded(false);
        p.equalizerWindow()->setShaded(true);
        p.equalizerWindow()->setShaded(false);
    }
    host.calls.clear();
    QTest::mouseClick(mainView()->stopButton, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(listView()->nextButton, Qt::LeftButton, {}, QPoint(2, 2));
    listView()->addButton->onAction(1);
    QTest::mouseClick(eqView()->enableEqButton, Qt::LeftButton, {}, QPoint(2, 2));
    // Exactly one call for each click: handlers added again at each rebuild would show up as
    // repeats. The equalizer switch isn't in this log and is checked by its value.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stop", "next", "openFolder add"}));
    EXPECT_TRUE(host.eqOn);
    EXPECT_EQ(listView()->dataSource(), &p.playlistController());
    // A rebuilt view must be filled with the current values as well as connected.
    EXPECT_EQ(mainView()->volumeSlider->integerValue(), host.volume_);
    // The shaded main window's transport works too.
    p.mainWindow()->setShaded(true);
    host.calls.clear();
    mainShade()->playButton->action(mainShade()->playButton);
    EXPECT_EQ(host.calls, std::vector<std::string>{"play"});
}

TEST_F(ClassicSkinPluginTest, PreferencesAndSettingsReachTheWindows)
{
    // Set before the start, so the first rows are already drawn with these options.
    host.rows.fontName = "Courier";
    host.rows.textSize = 15;
    host.rows.numbers = false;
    ClassicSkinPlugin& p = started();
    EXPECT_EQ(listView()->playlistView->rowOptions().fontName, "Courier");
    EXPECT_EQ(listView()->playlistView->rowOptions().textSize, 15);
    EXPECT_FALSE(listView()->playlistView->rowOptions().numbers);
    EXPECT_TRUE(mainView()->clutterBar->isVisibleTo(mainView()));

    // A reference into the shared settings: the lines below change what the plug-in reads, but the
    // views keep their old values until the notification is sent.
    ClassicSkinCommonConfig& common = ClassicSkinConfig::shared().common;
    common.alwaysShowClutterbar = false;
    common.oldSchoolPlaylistButtonBehavior = true;
    common.enableSmoothWindowResizing = true;
    common.dimWindowTitleBars = false;
    common.useSkinnedMouseCursors = false;
    common.useSkinneFontForMainWindow = true;
    ClassicSkinConfig::shared().visualizer.barsFalloff = 0;
    // This is the signal that the preferences have changed, and the one thing that makes the
    // running windows take over all the values above.
    NotificationHub::instance().postPluginPreferencesUpdated();
    EXPECT_FALSE(mainView()->clutterBar->isVisibleTo(mainView()));
    EXPECT_TRUE(listView()->oldSchoolMode);
    EXPECT_TRUE(p.playlistWindow()->smoothResizeMode);
    EXPECT_FALSE(mainView()->dimTitleBarWhenInactive);
    EXPECT_FALSE(mainView()->skinCursorEnabled());
    EXPECT_FALSE(mainView()->playButton->skinCursorEnabled());
    EXPECT_TRUE(mainView()->titleDisplay->bitmapStyle);
    // The setting is an index into this table, while the visualizer holds the value found there.
    EXPECT_EQ(mainView()->visualizer->barsFalloff(), Visualizer::kBarsFalloffValues[0]);

    // A click on the visualizer that changes its type is kept for the save.
    mainView()->visualizer->config.type = ClassicSkinVisStyle::off;
    // The visualizer keeps its own copy of its settings. Its handler is what carries a change back
    // into the shared ones, and without it the choice would be lost at the next save.
    mainView()->visualizer->styleChangedHandler();
    EXPECT_EQ(ClassicSkinConfig::shared().visualizer.type, ClassicSkinVisStyle::off);
}

TEST_F(ClassicSkinPluginTest, MenusShortcutsDropsAndSkinReload)
{
    QAction shortcut("Play");
    // The actions belong to the host. They are set before the start because the windows take them
    // over then.
    host.shortcuts = {&shortcut};
    QStringList dropped;
    host.dragged = [&](const QStringList& paths) { dropped = paths; };
    ClassicSkinPlugin& p = started();
    for (Window* w : p.appWindows())
        EXPECT_TRUE(w->actions().contains(&shortcut)) << w->windowTitle().toStdString();

    mainView()->filesDragged({"/a.mp3", "/b.mp3"});
    EXPECT_EQ(dropped, (QStringList{"/a.mp3", "/b.mp3"}));

    // The menu button and a right click on a window's body open the main menu.
    QTest::mouseClick(mainView()->menuButton, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(host.menuBar.isVisible());
    host.menuBar.hide();
    QContextMenuEvent onBody(QContextMenuEvent::Mouse, QPoint(100, 5), QPoint(100, 5));
    QCoreApplication::sendEvent(p.equalizerWindow(), &onBody);
    EXPECT_TRUE(host.menuBar.isVisible());
    host.menuBar.hide();
    // On the playlist's rows the list's own menu is meant, not the main one.
    PlaylistView* rows = listView()->playlistView;
    // The event goes to the window and not to the list, so the point is translated into the
    // window's coordinates to fall on the rows.
    const QPoint onRows = rows->mapTo(p.playlistWindow(), rows->rect().center());
    QContextMenuEvent onList(QContextMenuEvent::Mouse, onRows, onRows);
    QCoreApplication::sendEvent(p.playlistWindow(), &onList);
    EXPECT_FALSE(host.menuBar.isVisible());

    // A new skin reaches every window: the title bar now comes from the
    // fixture skin's TITLEBAR sheet, and the library rereads its colours.
    const auto skinDir = makeTempDir("skin");
    skins::writeCompleteSkin(skinDir);
    p.skinFolder = [skinDir] { return skinDir; };
    p.reloadSkin();
    // One reload of the skin asks the library for its colours once.
    EXPECT_EQ(library.reloads, 1);
    const QImage shown = mainView()->grab().toImage();
    // The fixture skin's colours are codes that tell which sheet a pixel came from, so a single
    // pixel proves where the title bar was taken from.
    const auto pixel = skins::decodeColor(shown.pixel(0, 0));
    ASSERT_TRUE(pixel);
    EXPECT_EQ(pixel->sheet, skins::sheetRecipe("TITLEBAR").number);
}

TEST_F(ClassicSkinPluginTest, ASkinsHintsSizeTheMainWindowAndTheDockedWindowsFollow)
{
    const auto wide = makeTempDir("wide");
    skins::writeCompleteSkin(wide);
    // The hints are written with CR LF line ends here, which have to be read as well as the plain
    // ones.
    skins::writeFile(wide / "skin.hints", "[skin]\r\nmainwinWidth=425\r\nmainwinHeight=100\r\n");
    const auto classic = makeTempDir("classic");
    skins::writeCompleteSkin(classic);

    // A first run with the wide skin stacks the windows below it.
    make();
    plugin->skinFolder = [wide] { return wide; };
    // The skin is loaded before start(), so the default places are worked out from the hinted size
    // and not corrected afterwards.
    plugin->reloadSkin();
    plugin->start();
    settle();
    ClassicSkinPlugin& p = *plugin;
    // With the wide skin the main window is 100 high, so the equalizer's top is at 746 - 100 =
    // 646, followed by 530 and 414, and the library's left edge is at 26 + 425 = 451. The classic
    // size gives the first-run layout again. The difference is 16 down and 150 across, for every
    // window docked to that edge.
    const struct {
        Window* window;
        QPointF wideTopLeft;
        QPointF classicTopLeft;
    } docked[] = {
        {p.equalizerWindow(), {26, 646}, {26, 630}},
        {p.playlistWindow(), {26, 530}, {26, 514}},
        {p.albumArtWindow(), {26, 414}, {26, 398}},
        {p.mediaLibraryWindow(), {451, 746}, {301, 746}},
    };
    const auto expectLayout = [&](bool isWide, const char* when) {
        EXPECT_EQ(topLeft(p.mainWindow()), QPointF(26, 746)) << when;
        EXPECT_EQ(p.mainWindow()->frame().size(), isWide ? QSizeF(425, 100) : QSizeF(275, 116)) << when;
        for (const auto& d : docked)
            EXPECT_EQ(topLeft(d.window), isWide ? d.wideTopLeft : d.classicTopLeft)
                << qPrintable(d.window->windowTitle()) << " " << when;
    };
    expectLayout(true, "at the first run");

    // Switching skins resizes the main window; the windows docked to its
    // bottom and right edges move with them.
    p.skinFolder = [classic] { return classic; };
    p.reloadSkin();
    // The layout is checked after each switch in both directions, since an error of a few pixels
    // in the docking would add up from one switch to the next.
    expectLayout(false, "with the classic skin");
    p.skinFolder = [wide] { return wide; };
    p.reloadSkin();
    expectLayout(true, "with the wide skin again");

    // Shaded it is the classic strip; the docked windows follow it up and back.
    p.mainWindow()->setShaded(true);
    // The strip ignores the hinted width of 425. Its height of 14 puts the equalizer's top at 746
    // - 14 = 732.
    EXPECT_EQ(p.mainWindow()->frame().size(), QSizeF(275, 14));
    EXPECT_EQ(topLeft(p.equalizerWindow()), QPointF(26, 732));
    p.mainWindow()->setShaded(false);
    expectLayout(true, "after shading");
    // A skin change while shaded takes effect at the unshading.
    p.mainWindow()->setShaded(true);
    p.skinFolder = [classic] { return classic; };
    p.reloadSkin();
    // A reload during the shading must not unfold or resize the strip. The new size is kept for
    // later, and the docked equalizer is then placed by it.
    EXPECT_EQ(p.mainWindow()->frame().size(), QSizeF(275, 14));
    p.mainWindow()->setShaded(false);
    EXPECT_EQ(p.mainWindow()->frame().size(), QSizeF(275, 116));
    EXPECT_EQ(topLeft(p.equalizerWindow()), QPointF(26, 630));
}

TEST_F(ClassicSkinPluginTest, TheMainMenuFromAnyWindowOffersThePlaylistCommands)
{
    ClassicSkinPlugin& p = started();
    // An item of the main menu that asks, as the host's playlist commands
    // do, whether the playlist is at hand when it runs.
    std::vector<bool> asked;
    QAction* probe = host.menuBar.addAction(QStringLiteral("Select all"));
    // The question is asked at the moment the item runs, as the answer before or after that would
    // not help a command.
    QObject::connect(probe, &QAction::triggered, [&] { asked.push_back(p.isPlaylistWindowKey()); });
    const auto choose = [&] {
        // As a menu does it: it hides, then the chosen item runs.
        host.menuBar.hide();
        probe->trigger();
        settle();
    };
    struct Case {
        const char* from;
        std::function<void()> open;
    };
    const std::vector<Case> cases{
        {"menu button", [&] { QTest::mouseClick(mainView()->menuButton, Qt::LeftButton, {}, QPoint(2, 2)); }},
        {"equalizer body",
         [&] {
             QContextMenuEvent onBody(QContextMenuEvent::Mouse, QPoint(100, 5), QPoint(100, 5));
             QCoreApplication::sendEvent(p.equalizerWindow(), &onBody);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // The main window has the focus, so a yes further down can come only from the open menu
        // and not from the playlist's own focus.
        system.key = p.mainWindow();
        EXPECT_FALSE(p.isPlaylistWindowKey());
        asked.clear();
        c.open();
        ASSERT_TRUE(host.menuBar.isVisible());
        EXPECT_TRUE(p.isPlaylistWindowKey());
        choose();
        EXPECT_EQ(asked, std::vector<bool>{true});
        // Closed, the commands go with the main window's focus again.
        EXPECT_FALSE(p.isPlaylistWindowKey());
    }
    // Closed without a choice: the same.
    mainView()->menuButton->action(mainView()->menuButton);
    // Hidden with nothing triggered, the state has to end all the same, or the playlist commands
    // would keep answering with the wrong window in front.
    host.menuBar.hide();
    settle();
    EXPECT_FALSE(p.isPlaylistWindowKey());
    // The playlist window's own focus still counts.
    system.key = p.playlistWindow();
    EXPECT_TRUE(p.isPlaylistWindowKey());
    // The item's handler refers to locals of this test, so the item is taken out of the host's
    // menu and deleted before they end.
    host.menuBar.removeAction(probe);
    delete probe;
}

TEST_F(ClassicSkinPluginTest, TheTickRepaintsOnlyTheViewsWhoseValuesChanged)
{
    // Real windows on Qt's own window system, so that they paint.
    host.state = State::playing();
    host.duration_ = 200;
    host.position_ = 10.2;
    // Switched off at first, so that the digits and the position bar can be judged without the
    // visualizer painting beside them.
    ClassicSkinConfig::shared().visualizer.type = ClassicSkinVisStyle::off;
    plugin = std::make_unique<ClassicSkinPlugin>(host, queue, &library, nullptr);
    plugin->start();
    ClassicSkinPlugin& p = *plugin;
    ASSERT_TRUE(p.mainWindow()->isVisible());
    ASSERT_TRUE(p.playlistWindow()->isVisible());
    const auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            p.timerTick();
            // The tick only asks for repaints. Sending the posted events and then processing the
            // rest makes the paints happen before the next tick, so that each can be counted.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    run(5); // the first frames of every window
    PaintCounter counter;
    qApp->installEventFilter(&counter);

    // Nothing moves: nothing is painted, in any window.
    run(30);
    EXPECT_EQ(counter.total(), 0);

    // The next second: only the time digits and the position bar, of the
    // main and playlist windows.
    host.position_ = 11.4;
    run(30);
    const QRegion mainChanged = QRegion(inWindow(mainView()->timerDisplay)) + inWindow(mainView()->positionSlider);
    EXPECT_GT(counter.events[p.mainWindow()], 0);
    // Taking the allowed rectangles away from the painted area must leave nothing. This finds any
    // paint outside them, whichever widget made it.
    EXPECT_TRUE((counter.painted[p.mainWindow()] - mainChanged).isEmpty());
    EXPECT_GT(counter.events[p.playlistWindow()], 0);
    EXPECT_TRUE((counter.painted[p.playlistWindow()] - inWindow(listView()->timerDisplay)).isEmpty());
    for (const Window* still : {static_cast<Window*>(p.equalizerWindow()), static_cast<Window*>(p.albumArtWindow()),
                                static_cast<Window*>(p.mediaLibraryWindow())})
        EXPECT_EQ(counter.events[still], 0) << still->windowTitle().toStdString();

    // A moving spectrum repaints on every tick, within its own rectangle
    // only; one that stands still (bars and peaks where they were) is read
    // but not repainted.
    ClassicSkinConfig::shared().visualizer.type = ClassicSkinVisStyle::spectrum;
    p.updateAll();
    run(3);
    // The samples are kept so that the second round can put back a spectrum that no longer
    // changes.
    const std::vector<float> still = host.samples;
    for (const bool moving : {true, false}) {
        SCOPED_TRACE(moving ? "moving spectrum" : "still spectrum");
        // Still: once the peaks the moving frames left have fallen back to
        // the bars (they fall slowly at first, then faster).
        run(moving ? 3 : 100);
        // The settling ticks before this are not part of the measurement.
        counter.clear();
        host.fftReads = 0;
        // Frames of the analyser that went straight into the window's
        // backing store count as its paints.
        Visualizer* visualizer = mainView()->visualizer;
        for (int i = 0; i < 20; ++i) {
            if (moving) // every other tick a loud frame, between them a quiet one
                host.samples.assign(512, i % 2 ? 0.05f : 2.0f);
            // The visualizer can draw past Qt's paint events. The event filter can't see such a
            // frame, so its counter is compared before and after the tick, and a frame drawn that
            // way is added by hand.
            const int straight = visualizer->straightPaints();
            run(1);
            if (visualizer->straightPaints() != straight) {
                ++counter.events[p.mainWindow()];
                counter.painted[p.mainWindow()] += visualizer->lastStraightRect().translated(
                    visualizer->mapTo(p.mainWindow(), QPoint(0, 0)));
            }
        }
        host.samples = still;
        // The plug-in's own timer may fire during the loop and reads samples too, so its ticks are
        // added to the twenty made here.
        EXPECT_EQ(host.fftReads, 20 + counter.ownTicks) << "one read a tick";
        if (moving)
            EXPECT_GE(counter.events[p.mainWindow()], 20);
        else
            EXPECT_EQ(counter.events[p.mainWindow()], 0);
        EXPECT_TRUE((counter.painted[p.mainWindow()] - inWindow(mainView()->visualizer)).isEmpty());
        EXPECT_EQ(counter.events[p.playlistWindow()], 0);
    }

    // Minimised (the other windows hide with it), nothing is read or painted.
    p.playerController().minimizePressed();
    QCoreApplication::processEvents();
    // Cleared after the minimising has been processed, so that its own paints don't count.
    counter.clear();
    host.fftReads = 0;
    host.position_ = 12.1;
    run(20);
    // The ticks are still called by the test, so it is the tick itself that has to notice that no
    // window needs it.
    EXPECT_EQ(host.fftReads, 0);
    EXPECT_EQ(counter.total(), 0);
    qApp->removeEventFilter(&counter);
    // The plug-in goes while this test's real windows can still be taken down in the usual way.
    plugin.reset();
}

TEST_F(ClassicSkinPluginTest, AReleasedPluginLeavesInertControls)
{
    started();
    Button* play = mainView()->playButton;
    // A copy, since the button is destroyed together with the plug-in and its own action with it.
    // The copy is what a late call would still hold.
    auto handler = play->action;
    plugin.reset();
    host.calls.clear();
    // The call must find that the plug-in is gone and return, without reaching the host or
    // touching the sender, which is null here.
    handler(nullptr);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace kavio::test
