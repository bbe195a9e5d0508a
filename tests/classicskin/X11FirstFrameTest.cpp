// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHost.h"
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/MLWindow.h"
#include "classicskin/PlayerController.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistWindow.h"
#include "skin/ClassicSkinConfig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavio::test {
namespace {

// The order in which the main window paints and the other windows show.
class ShowOrder : public QObject {
public:
    // Installed on the application rather than on one widget, so it sees events for the main
    // window's children and the other windows alike. Events from before construction are lost, so
    // it must exist before start().
    explicit ShowOrder(const QWidget* main)
        : main_(main)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShowOrder() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A paint of a child counts too, since window() gives the top-level widget it sits in. The
        // test for a negative value keeps only the first paint.
        if (event->type() == QEvent::Paint && widget->window() == main_ && firstMainPaint < 0)
            firstMainPaint = step++;
        // Child widgets get Show events as well; isWindow() leaves those out.
        if (event->type() == QEvent::Show && widget->isWindow() && widget != main_)
            otherShows.push_back(step++);
        // False passes the event on, so watching changes nothing for the widget.
        return false;
    }
    // Stays -1 until the main window has painted, which the test's wait relies on.
    int firstMainPaint = -1;
    std::vector<int> otherShows;

private:
    const QWidget* main_;
    // One counter numbers both kinds of event, so the numbers can be compared: a main paint
    // followed by two shows gives 0, then 1 and 2.
    int step = 0;
};

// Runs events until `done` holds; the deadline only guards against a hang.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last pass counts even if the deadline has run out
    // by then.
    return done();
}

std::unique_ptr<ClassicSkinPlugin> makePlugin(FakeHost& host, FakeQueue& queue, bool deferred)
{
    auto plugin = std::make_unique<ClassicSkinPlugin>(host, queue, nullptr);
    // Set before the caller runs start(), where the windows are brought up.
    plugin->showOthersAfterFirstFrame = deferred;
    return plugin;
}

std::vector<Window*> windowsOf(const ClassicSkinPlugin& plugin)
{
    // This order is the index used throughout: 0 main, 1 playlist, 2 equalizer, 3 album art, 4
    // library, for the saved records and for Case::shown.
    return {plugin.mainWindow(), plugin.playlistWindow(), plugin.equalizerWindow(), plugin.albumArtWindow(),
            plugin.mediaLibraryWindow()};
}

// Runs on Qt's offscreen platform and again under Xvfb on xcb.
TEST(X11FirstFrameTest, OtherWindowsShowAfterTheMainWindowsFirstFrameWithTheirSavedState)
{
    FakeHost host;
    FakeQueue queue;
    queue.fill(2);

    // A saved layout: the playlist moved, the equalizer shaded, the album
    // art hidden, the library open.
    ClassicSkinConfig::shared() = ClassicSkinConfig();
    {
        auto first = makePlugin(host, queue, false);
        first->start();
        QCoreApplication::sendPostedEvents();
        const ScreenRect list = first->playlistWindow()->frame();
        // The top left corner is (minX, maxY), so this moves the playlist 40 right and 30 down.
        first->playlistWindow()->setFrameTopLeftPoint(QPointF(list.minX() + 40, list.maxY() - 30));
        first->equalizerWindow()->setShaded(true);
        first->albumArtWindow()->setIsVisible(false);
        first->mediaLibraryWindow()->setIsVisible(true);
        first->saveConfig();
    }
    // A copy, because every case below ends with a saveConfig() that rewrites the shared records.
    const std::vector<ClassicSkinWindowConfig> saved = ClassicSkinConfig::shared().windows;
    ASSERT_EQ(saved.size(), 5U);
    // What start() reads the records from.
    const std::optional<PluginConfig::Common> savedRecord = host.pluginConfig(ClassicSkinPlugin::kUuid);
    ASSERT_TRUE(savedRecord);

    struct Case {
        const char* name;
        bool deferred;
        // Run right after start(), before any event.
        std::function<void(ClassicSkinPlugin&)> beforeFirstFrame;
        // The windows expected on screen afterwards, in windowsOf() order.
        std::vector<bool> shown;
    };
    // Unless a case changes something, `shown` repeats the saved layout, with only index 3, the
    // album art, hidden. The third case turns index 2 off and the fourth turns index 3 on.
    const std::vector<Case> cases{
        {"all at once", false, nullptr, {true, true, true, false, true}},
        {"after the first frame", true, nullptr, {true, true, true, false, true}},
        {"equalizer toggled off before the first frame",
         true,
         [](ClassicSkinPlugin& p) { p.playerController().equalizerButtonPressed(); },
         {true, true, false, false, true}},
        {"album art shown before the first frame",
         true,
         [](ClassicSkinPlugin& p) { p.albumArtWindow()->setIsVisible(true); },
         {true, true, true, true, true}},
        {"reopened before the first frame",
         true,
         [](ClassicSkinPlugin& p) { p.handleReopen(true); },
         {true, true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stores are put back for each case. Otherwise the case after the equalizer toggle
        // would start with the equalizer saved as hidden.
        host.setPluginConfig(*savedRecord);
        ClassicSkinConfig::shared().windows = saved;
        auto plugin = makePlugin(host, queue, c.deferred);
        // Declared after the plugin, so the filter is removed before the plugin and its windows
        // are destroyed.
        ShowOrder order(plugin->mainWindow());
        plugin->start();
        const std::vector<Window*> windows = windowsOf(*plugin);
        ASSERT_TRUE(plugin->mainWindow()->isVisible());
        if (c.deferred) {
            // Only the main window is on screen; the others count as shown,
            // so its toggles are drawn on in its first frame.
            for (size_t i = 1; i < windows.size(); ++i) {
                EXPECT_FALSE(windows[i]->isVisible()) << i;
                // The album art was saved hidden, so it must not be waiting, or it would appear
                // after the first frame.
                EXPECT_EQ(windows[i]->isWaitingToShow(), saved[i].isVisible) << i;
                EXPECT_EQ(windows[i]->isShownOnScreen(), saved[i].isVisible) << i;
            }
            auto* view = qobject_cast<PlayerNormalView*>(plugin->mainWindow()->contentView());
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->playlistButton->isOn());
            EXPECT_TRUE(view->equalizerButton->isOn());
        }
        if (c.beforeFirstFrame)
            c.beforeFirstFrame(*plugin);

        // A window still waiting keeps this false even if its visibility already matches, as it
        // could yet appear. The paint is required as well, since a firstMainPaint of -1 would be
        // less than any show number below.
        ASSERT_TRUE(waitFor([&] {
            for (size_t i = 0; i < windows.size(); ++i)
                if (windows[i]->isVisible() != c.shown[i] || windows[i]->isWaitingToShow())
                    return false;
            return order.firstMainPaint >= 0;
        }));
        // Cases that act early are held only to the final state, not to this order.
        if (c.deferred && !c.beforeFirstFrame) {
            // With no shows recorded, the loop below would pass without checking anything.
            ASSERT_FALSE(order.otherShows.empty());
            for (int show : order.otherShows)
                EXPECT_LT(order.firstMainPaint, show) << "a window showed before the main window's first frame";
        }
        // A later event changes nothing more.
        QCoreApplication::processEvents();
        auto* view = qobject_cast<PlayerNormalView*>(plugin->mainWindow()->contentView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->playlistButton->isOn(), c.shown[1]);
        EXPECT_EQ(view->equalizerButton->isOn(), c.shown[2]);

        // Every window where and as it was saved; only the visibility the
        // case changed differs.
        plugin->saveConfig();
        const std::vector<ClassicSkinWindowConfig>& now = ClassicSkinConfig::shared().windows;
        ASSERT_EQ(now.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            ClassicSkinWindowConfig expected = saved[i];
            // Only the visibility is replaced, so the comparison still covers the rest of the
            // record. With the equalizer toggled off, record 2 must equal the saved one except
            // that isVisible is false.
            expected.isVisible = c.shown[i];
            EXPECT_EQ(now[i], expected) << now[i].uuid.toStdString();
            EXPECT_EQ(windows[i]->isVisible(), c.shown[i]) << i;
        }
        // Holds for the hidden equalizer too: hiding must not lose the shaded state.
        EXPECT_TRUE(plugin->equalizerWindow()->isShaded());
    }
}

} // namespace
} // namespace kavio::test
