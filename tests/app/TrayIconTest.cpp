// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayIcon.h"

#include "HostTestKit.h"
#include "skin/SkinnedWindowRegistry.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>

namespace kavio::test {
namespace {

// The fixture keeps three plain widgets registered as skinned windows, so a test moves the tray
// icon by hiding and showing them. The handlers only count, except that reopening also shows the
// widgets, which is what makes the icon go away again after a click.
class TrayIconTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        SkinnedWindowRegistry::instance().clear();
        for (int i = 0; i < 3; ++i) {
            windows.push_back(std::make_unique<QWidget>());
            SkinnedWindowRegistry::instance().add(windows.back().get(), i == 0);
            windows.back()->show();
        }
    }
    void TearDown() override
    {
        // The icon goes first: its reopen handler walks the widgets and it was built on the host,
        // so it must not outlive either of them.
        tray.reset();
        windows.clear();
        SkinnedWindowRegistry::instance().clear();
        HostTest::TearDown();
    }
    void make(bool available)
    {
        TrayIcon::Handlers handlers;
        handlers.reopen = [this] {
            ++reopened;
            for (auto& w : windows)
                w->show();
        };
        handlers.quit = [this] { ++quits; };
        tray = std::make_unique<TrayIcon>(*host, handlers, available);
    }
    QAction* action(const char* name) { return tray->menu().findChild<QAction*>(QString::fromLatin1(name)); }
    void hideAll()
    {
        for (auto& w : windows)
            w->hide();
    }

    std::vector<std::unique_ptr<QWidget>> windows;
    std::unique_ptr<TrayIcon> tray;
    int reopened = 0;
    int quits = 0;
};

TEST_F(TrayIconTest, ShowsWhileEveryWindowIsHiddenAndAClickBringsThemBack)
{
    make(true);
    // The negative checks run the event loop first, so an icon that were to show through a queued
    // update would have had its turn before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray->isShown()) << "windows on screen: no tray icon";
    windows[1]->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray->isShown()) << "one window hidden, the others still shown";
    hideAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray->isShown(); }, 5000)) << "every window hidden: the icon shows";
    // The application icon, at the sizes a tray picks from.
    const QList<QSize> sizes = tray->icon().icon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)));

    // The signal is emitted by hand, so the test needs no real tray to click in.
    emit tray->icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(reopened, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray->isShown(); }, 5000)) << "windows back: the icon goes";
    // A right click opens the menu only; it reopens nothing.
    emit tray->icon().activated(QSystemTrayIcon::Context);
    EXPECT_EQ(reopened, 1);
}

TEST_F(TrayIconTest, ItsMenuPlaysStepsAndQuits)
{
    make(true);
    QStringList items;
    for (QAction* a : tray->menu().actions())
        if (!a->isSeparator())
            items << a->objectName();
    EXPECT_EQ(items, QStringList({"trayPlayPause", "trayNext", "trayPrevious", "trayQuit"}));

    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    fill({q(toneFile(30, 440)), q(toneFile(30, 550))});
    queue->setActiveIndex(0);
    action("trayPlayPause")->trigger();
    // The result of a command is there once the play worker is done, so each trigger is followed
    // by this wait before the state or the queue index is read.
    host->waitForPlayWorker();
    EXPECT_EQ(host->playbackState().kind, State::Kind::playing);
    // The menu is never opened here. Its signal is sent by hand before each look at the item's
    // text, which is read as "Pause" while playing and "Play" while paused.
    emit tray->menu().aboutToShow();
    EXPECT_EQ(action("trayPlayPause")->text(), "Pause");
    action("trayNext")->trigger();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 1);
    action("trayPrevious")->trigger();
    host->waitForPlayWorker();
    EXPECT_EQ(queue->activeIndex(), 0);
    action("trayPlayPause")->trigger();
    host->waitForPlayWorker();
    EXPECT_EQ(host->playbackState().kind, State::Kind::paused);
    emit tray->menu().aboutToShow();
    EXPECT_EQ(action("trayPlayPause")->text(), "Play");
    action("trayQuit")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(TrayIconTest, WithoutATrayTheIconNeverShowsAndCloseQuits)
{
    make(false);
    hideAll();
    // An icon that must not show gives no condition to wait for, so a fixed pause passes and then
    // a refresh is asked for directly.
    QTest::qWait(50);
    tray->refresh();
    EXPECT_FALSE(tray->isShown());
    struct Case {
        bool setting, available, quits;
    };
    // With the setting on, closing quits either way. With it off, the tray decides: {false, true}
    // hides to the icon, while {false, false} quits, as nothing would be left to bring the windows
    // back with.
    for (const Case& c :
         {Case{false, true, false}, Case{true, true, true}, Case{false, false, true}, Case{true, false, true}})
        EXPECT_EQ(TrayIcon::closeQuits(c.setting, c.available), c.quits) << c.setting << c.available;
    // The host's close button follows it.
    host->setTrayAvailable(false);
    EXPECT_TRUE(host->closeOnCloseButtonPressed());
    host->setTrayAvailable(true);
    // This answer depends on the setting being off in the fixture's host. With it on, closing
    // would quit in spite of the tray, as in the {true, true} row.
    EXPECT_FALSE(host->closeOnCloseButtonPressed());
}

} // namespace
} // namespace kavio::test
