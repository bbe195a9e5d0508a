// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NoSoundNotice.h"

#include "app/CoreApi.h"
#include "app/EngineEventRouter.h"
#include "app/KavioController.h"
#include "fixtures/audio/AudioFixtures.h"
#include "foundation/FileManager.h"
#include "platform/MprisService.h"
#include "playback/PlaylistManager.h"
#include "skin/SkinnedWindowRegistry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <string>

namespace kavio::test {
namespace {

// Names the output device for one test (the engine reads it at start-up).
class DeviceNamed {
public:
    // Create this before the controller, because a later change no longer reaches the engine. The
    // old value is copied into a string before setenv(), which may invalidate the pointer getenv()
    // returned.
    explicit DeviceNamed(const char* name)
    {
        if (const char* old = std::getenv("KAVIO_AUDIO_DEVICE"))
            old_ = old;
        ::setenv("KAVIO_AUDIO_DEVICE", name, 1);
    }
    ~DeviceNamed() { ::setenv("KAVIO_AUDIO_DEVICE", old_.c_str(), 1); }

private:
    // Restored when the variable wasn't set before, so such a run continues with "none" rather
    // than with an unset variable.
    std::string old_ = "none";
};

// Counts across the whole process, so a message box left open by anything else would be counted as
// well.
int visibleNotices()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            ++n;
    return n;
}

TEST(NoSoundNotice, ShowsOnceANonModalBoxNamingTheReason)
{
    struct Case {
        const char* name;
        std::optional<QString> reason;
        bool shows;
    };
    // The rows share one notice object and must run in this order: the third returns false only
    // because the second has already shown the box.
    const Case cases[] = {
        {"a sound device plays", std::nullopt, false},
        {"no device", QStringLiteral("default: No such file or directory"), true},
        {"a second silent start in the same launch", QStringLiteral("default: No such file or directory"), false},
    };
    NoSoundNotice notice;
    for (const Case& c : cases) {
        EXPECT_EQ(notice.showIfSilent(c.reason), c.shows) << c.name;
        // Compared with shown() rather than with the row's result: in the third row nothing new
        // appears, but the box of the second is still open, so the count stays 1.
        EXPECT_EQ(visibleNotices(), notice.shown() ? 1 : 0) << c.name;
    }
    ASSERT_NE(notice.box(), nullptr);
    EXPECT_FALSE(notice.box()->isModal());
    EXPECT_EQ(notice.box()->windowModality(), Qt::NonModal);
    EXPECT_TRUE(notice.box()->text().contains(QStringLiteral("default: No such file or directory")));
    EXPECT_TRUE(notice.box()->text().contains(QStringLiteral("without sound")));
    notice.box()->close();
    QTest::qWait(0);
    // A deferred delete waits for the event loop, so it is delivered by hand here before box() is
    // expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(notice.box(), nullptr) << "closed by the user, gone";
    EXPECT_FALSE(notice.showIfSilent(QStringLiteral("again"))) << "once per launch";
    EXPECT_EQ(visibleNotices(), 0);
}

class SilentPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from an empty application folder, so nothing saved by an earlier test reaches the
        // new controller.
        QDir(FileManager::applicationFolder()).removeRecursively();
        SkinnedWindowRegistry::instance().clear();
    }
    void TearDown() override { SkinnedWindowRegistry::instance().clear(); }

    // Builds a controller without skin plugins and with now-playing publishing off. The tests read
    // the status from mpris() directly instead of over a bus.
    std::unique_ptr<KavioController> makeController()
    {
        KavioController::Parts parts;
        parts.engine.addonFolder = std::string();
        parts.plugins = Plugins(std::vector<SkinPluginDescriptor>{});
        parts.publishNowPlaying = false;
        return std::make_unique<KavioController>(std::move(parts));
    }

    // Plays a tone and waits until the controller saw it playing.
    static void play(KavioController& k)
    {
        const auto tone = AudioFixtures::tone("mp3", 3.0, 44100, 2);
        k.coreApi().loadItems({QString::fromStdString(tone.string())}, true);
        k.coreApi().play();
        k.coreApi().waitForPlayWorker();
        // A failed ASSERT leaves only this helper, and the calling test carries on after it.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return k.audioEngine().playbackState().kind == State::Kind::playing; }, 10000));
        // The wait above polls the engine itself. These 50 ms let events still in the queue reach
        // the controller.
        QTest::qWait(50);
    }
};

TEST_F(SilentPlayback, AMissingNamedDeviceIsToldOnceAndTheDesktopControlsStillFollow)
{
    // Declared before the controller, so the name is set when the engine starts and is restored
    // only after the controller is destroyed.
    DeviceNamed missing("kavio-test-no-such-device");
    auto k = makeController();
    // The reason is known as soon as the engine exists, while the notice waits for the first
    // playback. The checks before and after play() keep the two apart.
    const auto reason = k->audioEngine().noSoundReason();
    ASSERT_TRUE(reason.has_value()) << "the engine knows it fell back";
    EXPECT_TRUE(reason->contains(QStringLiteral("kavio-test-no-such-device"))) << reason->toStdString();
    EXPECT_FALSE(k->engineEvents().noSoundNotice().shown()) << "nothing is said before anything plays";
    play(*k);
    ASSERT_TRUE(QTest::qWaitFor([&] { return k->engineEvents().noSoundNotice().shown(); }, 5000));
    ASSERT_NE(k->engineEvents().noSoundNotice().box(), nullptr);
    EXPECT_TRUE(k->engineEvents().noSoundNotice().box()->text().contains(QStringLiteral("kavio-test-no-such-device")));
    EXPECT_EQ(visibleNotices(), 1);
    // The desktop's media controls keep working while the notice shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return k->mpris().playbackStatus() == MprisPlaybackStatus::Playing; }, 5000));
    k->coreApi().pause();
    EXPECT_TRUE(QTest::qWaitFor([&] { return k->mpris().playbackStatus() == MprisPlaybackStatus::Paused; }, 5000));
    // Resuming is a second silent start with the first box still open, so a count of 1 afterwards
    // means no other box was added.
    k->coreApi().play();
    k->coreApi().waitForPlayWorker();
    EXPECT_TRUE(QTest::qWaitFor([&] { return k->mpris().playbackStatus() == MprisPlaybackStatus::Playing; }, 5000));
    EXPECT_EQ(visibleNotices(), 1) << "told once per launch";
    k->coreApi().stop();
}

TEST_F(SilentPlayback, ChoosingNoSoundOnPurposeSaysNothing)
{
    DeviceNamed none("none");
    auto k = makeController();
    EXPECT_FALSE(k->audioEngine().noSoundReason().has_value());
    play(*k);
    // There is no event to wait for when nothing should happen, so a late notice is given a fixed
    // 100 ms to appear.
    QTest::qWait(100);
    EXPECT_FALSE(k->engineEvents().noSoundNotice().shown());
    EXPECT_EQ(visibleNotices(), 0);
    k->coreApi().stop();
}

} // namespace
} // namespace kavio::test
