// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostTestKit.h"

#include "app/Plugins.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/PlaylistController.h"
#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistNormalView.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/PlaylistWindow.h"
#include "app/CoreHostCommands.h"
#include "app/MainMenu.h"
#include "classicskin/AlbumArtView.h"
#include "classicskin/EmbedWindowView.h"
#include "classicskin/MLWindow.h"
#include "dialogs/PanelDriver.h"
#include "dialogs/SearchItemPanel.h"
#include "skin/ClassicSkinConfig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>

namespace kavio::test {
namespace {

// The skinned player on the real host, the real engine on the "no sound"
// device and Qt's offscreen screen: what a user does first, scripted.
class ClassicSkinHostTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ClassicSkinConfig::shared() = ClassicSkinConfig();
        const Plugins registry({ClassicSkinPlugin::descriptor()});
        const SkinPluginDescriptor* type = registry.pluginForExtension("wsz");
        ASSERT_NE(type, nullptr);
        made = type->create(*host, *queue, nullptr);
        plugin = dynamic_cast<ClassicSkinPlugin*>(made.get());
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override
    {
        made.reset();
        if (menu || commands)
            dropMenuAndPanels();
        commands.reset();
        menu.reset();
        ClassicSkinConfig::shared() = ClassicSkinConfig();
        HostTest::TearDown();
    }
    PlayerNormalView* mainView() const { return qobject_cast<PlayerNormalView*>(plugin->mainWindow()->contentView()); }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); }
    // What the application does when the engine reports a change: the
    // plug-in hears of it on the main thread.
    void stateChanged()
    {
        host->waitForPlayWorker();
        plugin->playbackStateChanged();
        QCoreApplication::sendPostedEvents();
    }

    // The application's menu and panels on the host, so the windows carry
    // the menu's shortcuts as the program's do (before start()).
    void withMenuAndPanels()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        menu = std::make_unique<MainMenu>(*host, *queue);
        host->setMainMenu(menu.get(), menu->shortcutActions());
        commands = std::make_unique<CoreHostCommands>(*host);
        host->setHostCommands(commands.get());
    }
    void dropMenuAndPanels()
    {
        host->setHostCommands(nullptr);
        host->setMainMenu(nullptr, {});
    }
    // Makes `window` the active window, as a click on it would.
    static void activate(QWidget* window)
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // A turn of the mouse wheel over `widget` at `at`, as the window system
    // delivers it (spontaneous: it goes up to the parents a child leaves it to).
    static void wheel(QWidget* widget, QPoint at, int angle)
    {
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        // As QTest delivers its key events: sendEvent() would make it a
        // synthesized event, which Qt hands to the receiver alone.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(widget, &event);
    }

    std::unique_ptr<MainMenu> menu;
    std::unique_ptr<CoreHostCommands> commands;
    std::unique_ptr<SkinPlugin> made;
    ClassicSkinPlugin* plugin = nullptr;
};

TEST_F(ClassicSkinHostTest, PlayDragVolumeToggleWindowsDoubleSizeAndShade)
{
    const QString track = q(toneFile(30, 440));
    fill({track});
    queue->setActiveIndex(0);
    // Real time, so the track is still playing while the test looks.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    plugin->start();
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(mainView(), nullptr);
    EXPECT_TRUE(plugin->mainWindow()->isVisible());
    EXPECT_TRUE(mainView()->titleDisplay->text.value_or(QString()).startsWith("1. "));

    // Play.
    click(mainView()->playButton);
    stateChanged();
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    EXPECT_TRUE(plugin->isTickRunning());
    EXPECT_EQ(mainView()->state, PlayState::playing());
    EXPECT_GT(mainView()->positionSlider->maxValue(), 29);

    // Drag the volume knob to the left end: the host's volume follows.
    Slider* volume = mainView()->volumeSlider;
    const QPoint knob = volume->cell()->knobRect().center().toPoint();
    QTest::mousePress(volume, Qt::LeftButton, {}, knob);
    QTest::mouseMove(volume, QPoint(0, knob.y()));
    EXPECT_EQ(mainView()->titleDisplay->text, QString("Volume: %1%").arg(host->volume()));
    QTest::mouseRelease(volume, Qt::LeftButton, {}, QPoint(0, knob.y()));
    EXPECT_EQ(host->volume(), 0);
    EXPECT_EQ(config.sound.volume, 0);

    // The EQ toggle hides and shows the equalizer; its ON switch turns the
    // engine's equalizer on.
    click(mainView()->equalizerButton);
    EXPECT_FALSE(plugin->equalizerWindow()->isVisible());
    EXPECT_FALSE(mainView()->equalizerButton->isOn());
    click(mainView()->equalizerButton);
    EXPECT_TRUE(plugin->equalizerWindow()->isVisible());
    auto* eq = qobject_cast<EqualizerNormalView*>(plugin->equalizerWindow()->contentView());
    ASSERT_NE(eq, nullptr);
    const bool wasOn = host->equalizerEnabled();
    click(eq->enableEqButton);
    EXPECT_EQ(host->equalizerEnabled(), !wasOn);
    // The windows menu hides it as well, and the EQ toggle follows.
    QAction* eqItem = plugin->menu()->actions()[2];
    EXPECT_EQ(eqItem->text(), plugin->equalizerWindow()->windowTitle());
    eqItem->trigger();
    EXPECT_FALSE(plugin->equalizerWindow()->isVisible());
    EXPECT_FALSE(mainView()->equalizerButton->isOn());
    eqItem->trigger();
    EXPECT_TRUE(plugin->equalizerWindow()->isVisible());
    EXPECT_TRUE(mainView()->equalizerButton->isOn());

    // The playlist opens and shows the queue.
    click(mainView()->playlistButton);
    click(mainView()->playlistButton);
    EXPECT_TRUE(plugin->playlistWindow()->isVisible());
    auto* list = qobject_cast<PlaylistNormalView*>(plugin->playlistWindow()->contentView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dataSource(), &plugin->playlistController());
    EXPECT_EQ(plugin->playlistController().count(), 1);

    // Double size from the clutter bar's D.
    ClutterBar* bar = mainView()->clutterBar;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, 28));
    EXPECT_TRUE(host->doubleSized());
    EXPECT_EQ(plugin->mainWindow()->frame().size(), QSizeF(550, 232));
    EXPECT_EQ(plugin->mainWindow()->size(), QSize(550, 232));

    // Shade, and the shaded strip still plays and pauses.
    click(mainView()->shadeButton);
    EXPECT_TRUE(plugin->mainWindow()->isShaded());
    auto* shade = qobject_cast<PlayerShadeView*>(plugin->mainWindow()->contentView());
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(plugin->mainWindow()->frame().size(), QSizeF(550, 28));
    shade->pauseButton->action(shade->pauseButton);
    stateChanged();
    EXPECT_EQ(host->playbackState().kind, State::Kind::paused);
    EXPECT_TRUE(plugin->isFlashRunning());
    EXPECT_FALSE(plugin->isTickRunning());

    // Quit: the records reach the settings.
    plugin->saveConfig();
    const auto stored = host->pluginConfig(ClassicSkinPlugin::kUuid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->entities.size(), 5u);
}

// The single-letter keys of classic players, typed into each skinned
// window: they drive the real queue and player beside the menu's own keys,
// and leave their letters to a text field that has the focus.
TEST_F(ClassicSkinHostTest, ClassicKeysWorkInEveryWindowButNotInATextField)
{
    withMenuAndPanels();
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    fill({q(toneFile(30, 440)), q(toneFile(30, 550)), q(toneFile(30, 660))});
    queue->setActiveIndex(0);
    plugin->start();
    // The other windows come up after the main window's first frame.
    for (Window* window : plugin->appWindows())
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isWaitingToShow(); }));
    QTest::qWait(20);
    const auto press = [&](QWidget* window, Qt::Key key) {
        QTest::keyClick(window, key);
        host->waitForPlayWorker();
    };
    const auto kind = [&] { return host->playbackState().kind; };

    QWidget* player = plugin->mainWindow();
    activate(player);
    press(player, Qt::Key_X);
    EXPECT_EQ(kind(), State::Kind::playing) << "x plays";
    press(player, Qt::Key_C);
    EXPECT_EQ(kind(), State::Kind::paused) << "c pauses";
    press(player, Qt::Key_C);
    EXPECT_EQ(kind(), State::Kind::playing) << "c again resumes";
    press(player, Qt::Key_B);
    EXPECT_EQ(queue->activeIndex(), 1) << "b steps to the next entry";
    EXPECT_EQ(QString::fromStdString(streamFile()), queue->item(1)->path) << "and plays it";

    // The same keys in the equalizer and the playlist window.
    QWidget* eq = plugin->equalizerWindow();
    activate(eq);
    press(eq, Qt::Key_Z);
    EXPECT_EQ(queue->activeIndex(), 0) << "z steps back";
    QWidget* list = plugin->playlistWindow();
    activate(list);
    press(list, Qt::Key_V);
    EXPECT_EQ(kind(), State::Kind::stopped) << "v stops";
    press(list, Qt::Key_X);
    EXPECT_EQ(kind(), State::Kind::playing);

    // j jumps to an entry from the main window (the playlist isn't the
    // active window), l opens files: each opens its panel.
    activate(player);
    {
        bool search = false;
        PanelDriver driver([&](QWidget* modal) {
            search = dynamic_cast<SearchItemPanel*>(modal) != nullptr;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        press(player, Qt::Key_J);
        EXPECT_EQ(driver.runs(), 1);
        EXPECT_TRUE(search);
    }
    {
        bool files = false;
        PanelDriver driver([&](QWidget* modal) {
            files = qobject_cast<QFileDialog*>(modal) != nullptr;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        activate(player);
        press(player, Qt::Key_L);
        EXPECT_EQ(driver.runs(), 1);
        EXPECT_TRUE(files);
    }
    EXPECT_EQ(queue->count(), 3) << "the cancelled panel changed nothing";

    // A text field in a skinned window (the library's search field stands
    // there) keeps every letter: nothing stops, steps or opens.
    auto* field = new QLineEdit;
    auto* frame = qobject_cast<EmbedWindowView*>(plugin->mediaLibraryWindow()->contentView());
    ASSERT_NE(frame, nullptr);
    frame->setContentView(field);
    activate(plugin->mediaLibraryWindow());
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    PanelDriver none([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_J, Qt::Key_L})
        press(field, key);
    QTest::qWait(20);
    EXPECT_EQ(field->text(), QStringLiteral("zxcvbjl"));
    EXPECT_EQ(none.runs(), 0);
    EXPECT_EQ(kind(), State::Kind::playing);
    EXPECT_EQ(queue->activeIndex(), 0);
    // Out of the field the library window obeys them too; the menu's own
    // keys still work.
    field->clearFocus();
    plugin->mediaLibraryWindow()->setFocus();
    press(plugin->mediaLibraryWindow(), Qt::Key_V);
    EXPECT_EQ(kind(), State::Kind::stopped);
    activate(player);
    QTest::keyClick(player, Qt::Key_Up, Qt::ControlModifier);
    host->waitForPlayWorker();
    EXPECT_EQ(kind(), State::Kind::playing) << "Ctrl+Up plays as before";
}

// The mouse wheel over any part of the main window changes the volume by
// five a notch (a touchpad's small steps add up); over the playlist it
// scrolls the list and leaves the volume alone.
TEST_F(ClassicSkinHostTest, TheWheelOverTheMainWindowSetsTheVolumeAndScrollsThePlaylist)
{
    QStringList tracks;
    for (int i = 0; i < 40; ++i)
        tracks << q(toneFile(1, 300 + 10 * i));
    fill(tracks);
    queue->setActiveIndex(0);
    plugin->start();
    QCoreApplication::sendPostedEvents();
    host->setVolume(50);
    plugin->updateVolumeAndBalance();
    PlayerNormalView* view = mainView();
    ASSERT_NE(view, nullptr);

    struct Turn {
        QWidget* over;
        int angle;
        int volume;
    };
    const std::vector<Turn> turns = {
        {view->titleDisplay, 120, 55},
        {view->volumeSlider, 240, 65},
        {view->visualizer, -120, 60},
        {view, -60, 60},
        {view, -60, 55}, // two half notches are one
        {view->playButton, 60, 55},
        {view->playButton, -60, 55}, // back and forth: none
        {view->balanceSlider, 1200, 100}, // stops at the top
    };
    for (const Turn& t : turns) {
        wheel(t.over, QPoint(1, 1), t.angle);
        EXPECT_EQ(host->volume(), t.volume) << t.over->metaObject()->className() << " " << t.angle;
    }
    EXPECT_EQ(view->volumeSlider->integerValue(), 100) << "the slider follows";
    EXPECT_EQ(view->titleDisplay->text, QStringLiteral("Volume: 100%")) << "and the title shows it";
    EXPECT_EQ(config.sound.volume, 100);
    // The title comes back once the wheel rests.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->titleDisplay->text.value_or(QString()).startsWith(QStringLiteral("1. ")); }, 5000));

    // Shaded, the strip takes the wheel too.
    plugin->mainWindow()->setShaded(true);
    QWidget* strip = plugin->mainWindow()->contentView();
    wheel(strip, QPoint(100, 5), -120 * 21);
    EXPECT_EQ(host->volume(), 0);
    plugin->mainWindow()->setShaded(false);

    plugin->playlistWindow()->setIsVisible(true);
    auto* list = qobject_cast<PlaylistNormalView*>(plugin->playlistWindow()->contentView());
    ASSERT_NE(list, nullptr);
    const int before = list->playlistView->displayOffset();
    wheel(list->playlistView, QPoint(20, 20), -120);
    EXPECT_GT(list->playlistView->displayOffset(), before) << "the list scrolls";
    EXPECT_EQ(host->volume(), 0) << "and the volume stays";
}

// A file without a picture of its own shows the cover beside it in the
// Album Art window (any case of the name), and the window empties for a
// file with none.
TEST_F(ClassicSkinHostTest, TheAlbumArtWindowShowsTheCoverFileOfTheFilesFolder)
{
    const auto album = makeTempDir("album");
    const auto bare = makeTempDir("bare");
    std::filesystem::copy_file(toneFile(5, 440), album / "01 - track.wav");
    std::filesystem::copy_file(toneFile(5, 550), bare / "lonely.wav");
    QImage cover(30, 20, QImage::Format_RGB32);
    cover.fill(qRgb(200, 30, 40));
    ASSERT_TRUE(cover.save(q(album / "Cover.JPG"), "JPG"));
    fill({q(album / "01 - track.wav"), q(bare / "lonely.wav")});
    queue->setActiveIndex(0);
    // Real time: the track is still the one playing while the test looks.
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    plugin->start();
    QCoreApplication::sendPostedEvents();
    playAndWait(0);
    stateChanged();
    ASSERT_NE(plugin->albumArtView(), nullptr);
    const std::optional<QImage> shown = plugin->albumArtView()->image();
    ASSERT_TRUE(shown.has_value()) << "the folder's cover is shown";
    EXPECT_EQ(shown->size(), QSize(30, 20));
    const QColor middle = shown->pixelColor(15, 10);
    EXPECT_NEAR(middle.red(), 200, 12);
    EXPECT_NEAR(middle.green(), 30, 12);

    playAndWait(1);
    stateChanged();
    EXPECT_FALSE(plugin->albumArtView()->image().has_value()) << "no cover, no picture";
}

} // namespace
} // namespace kavio::test
