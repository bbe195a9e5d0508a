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
#include "skin/ClassicSkinConfig.h"

#include <QCoreApplication>
#include <QTest>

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
        const Plugins registry(Plugins::builtInTypes());
        const SkinPluginDescriptor* type = registry.pluginForExtension("wsz");
        ASSERT_NE(type, nullptr);
        made = type->create(*host, *queue, nullptr);
        plugin = dynamic_cast<ClassicSkinPlugin*>(made.get());
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override
    {
        made.reset();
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

} // namespace
} // namespace kavio::test
