#include "app/NowPlaying.h"

#include "HostTestKit.h"
#include "platform/MprisService.h"
#include "support/BusClient.h"
#include "support/PrivateBus.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

namespace kavio::test {
namespace {

class SeekListener : public QObject {
    Q_OBJECT
public:
    std::vector<qlonglong> seeks;
public slots:
    void onSeeked(qlonglong position)
    {
        seeks.push_back(position);
        emit received();
    }
signals:
    void received();
};

class NowPlayingTest : public HostTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateBus::instance().ok()) << "dbus-daemon could not be started";
        HostTest::SetUp();
        server = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("now-playing-server"));
        clientBus = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("now-playing-client"));
        mpris = std::make_unique<MprisService>(server);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        ASSERT_TRUE(mpris->start(MprisService::defaultServiceName + ".test" + QString::fromLatin1(info->name())));
        client = std::make_unique<BusClient>(clientBus, mpris->serviceName(), MprisService::objectPath);
        artFolder = QString::fromStdString((makeTempDir("art") / "Kavio-art").string());
        artwork = std::make_unique<MprisArtwork>(artFolder);
        NowPlaying::Handlers handlers;
        handlers.open = [this](const QStringList& paths) { opened << paths; };
        handlers.raise = [this] { ++raised; };
        handlers.quit = [this] { ++quits; };
        nowPlaying = std::make_unique<NowPlaying>(*host, *queue, *mpris, handlers, artwork.get());
    }
    void TearDown() override
    {
        nowPlaying.reset();
        artwork.reset();
        client.reset();
        mpris.reset();
        HostTest::TearDown();
    }

    QVariantMap player() const { return client->getAll(MprisService::playerInterface); }
    QVariantMap metadata() const { return asMap(player().value("Metadata")); }
    QDBusMessage command(const char* method, const QVariantList& arguments = {})
    {
        QDBusMessage reply = client->call(MprisService::playerInterface, QLatin1String(method), arguments);
        host->waitForPlayWorker();
        // What the controller does on the state update that follows.
        nowPlaying->playbackStateChanged();
        return reply;
    }
    QString trackPath() const { return metadata().value("mpris:trackid").value<QDBusObjectPath>().path(); }
    State::Kind state() const { return host->playbackState().kind; }

    QDBusConnection server{QString()};
    QDBusConnection clientBus{QString()};
    std::unique_ptr<MprisService> mpris;
    std::unique_ptr<BusClient> client;
    QString artFolder;
    std::unique_ptr<MprisArtwork> artwork;
    std::unique_ptr<NowPlaying> nowPlaying;
    QStringList opened;
    int raised = 0;
    int quits = 0;
};

TEST(NowPlayingStatus, AStalledStreamShowsAsPlaying)
{
    struct Case {
        State state;
        MprisPlaybackStatus status;
    };
    for (const Case& c : {Case{State::playing(), MprisPlaybackStatus::Playing},
                          Case{State::stalled(37), MprisPlaybackStatus::Playing},
                          Case{State::paused(), MprisPlaybackStatus::Paused},
                          Case{State::stopped(), MprisPlaybackStatus::Stopped}})
        EXPECT_EQ(NowPlaying::statusOf(c.state), c.status);
}

TEST_F(NowPlayingTest, TheActiveEntryIsShownWithTitleLengthAndCover)
{
    const QString covered = q(AudioFixtures::path("cover-png.mp3"));
    const QString plain = q(toneFile(60, 500));
    fill({covered, plain});
    queue->updateItem(0, QStringLiteral("Objects – in Colour"), std::nullopt);
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    playAndWait(0);
    host->pause();
    nowPlaying->playbackStateChanged();

    QVariantMap shown = metadata();
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Paused");
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("Objects – in Colour"));
    ASSERT_TRUE(host->duration());
    EXPECT_NEAR(shown.value("mpris:length").toLongLong(), *host->duration() * 1e6, 1.0);
    const QUrl art(shown.value("mpris:artUrl").toString());
    ASSERT_TRUE(art.isLocalFile());
    EXPECT_TRUE(art.toLocalFile().startsWith(artFolder + "/"));
    EXPECT_EQ(QImage(art.toLocalFile()).size(), QSize(64, 48));
    const QString firstTrack = trackPath();
    EXPECT_FALSE(firstTrack.isEmpty());

    // The next entry is another track: new id, no cover, the old file gone.
    ASSERT_EQ(command("Next").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(queue->activeIndex(), 1);
    shown = metadata();
    EXPECT_NE(trackPath(), firstTrack);
    EXPECT_FALSE(shown.contains("mpris:artUrl"));
    EXPECT_FALSE(QFile::exists(art.toLocalFile()));
    EXPECT_EQ(shown.value("xesam:title").toString(), queue->item(1)->title.value_or(QString()));
    EXPECT_NEAR(shown.value("mpris:length").toLongLong(), 60e6, 0.2e6);

    // A picture handed in by the application takes the place of the file's.
    NowPlaying::Handlers handedIn;
    handedIn.artwork = [] {
        QImage red(8, 6, QImage::Format_RGB32);
        red.fill(Qt::red);
        return std::optional<QImage>(red);
    };
    nowPlaying.reset();
    nowPlaying = std::make_unique<NowPlaying>(*host, *queue, *mpris, handedIn, artwork.get());
    const QUrl given(metadata().value("mpris:artUrl").toString());
    ASSERT_TRUE(given.isLocalFile());
    EXPECT_EQ(QImage(given.toLocalFile()).size(), QSize(8, 6));

    // An empty queue is no track at all.
    host->stop();
    queue->clear();
    nowPlaying->playbackStateChanged();
    EXPECT_TRUE(metadata().isEmpty());
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Stopped");
}

TEST_F(NowPlayingTest, TransportCommandsDriveThePlayer)
{
    fill({q(toneFile(60, 600)), q(toneFile(60, 700))});
    queue->setActiveIndex(0);
    nowPlaying->update();  // as the controller does when the queue changed
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    SeekListener listener;
    ASSERT_TRUE(clientBus.connect(mpris->serviceName(), MprisService::objectPath, MprisService::playerInterface,
                                  "Seeked", &listener, SLOT(onSeeked(qlonglong))));

    command("PlayPause");  // stopped: starts
    ASSERT_EQ(state(), State::Kind::playing);
    const auto stream = engine->stream();
    command("Play");       // playing already: the track goes on
    EXPECT_EQ(engine->stream(), stream);
    command("Pause");
    ASSERT_EQ(state(), State::Kind::paused);
    command("Pause");      // paused: stays paused
    EXPECT_EQ(state(), State::Kind::paused);
    command("PlayPause");  // paused: resumes
    EXPECT_EQ(state(), State::Kind::playing);
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Playing");
    EXPECT_TRUE(player().value("CanSeek").toBool());

    QSignalSpy seeked(&listener, &SeekListener::received);
    // The signal may arrive while the call waits for its reply.
    const auto waitForSeeks = [&](std::size_t count) {
        while (listener.seeks.size() < count)
            if (!seeked.wait(10000))
                return false;
        return true;
    };
    ASSERT_EQ(command("SetPosition", {QVariant::fromValue(QDBusObjectPath(trackPath())),
                                      QVariant::fromValue<qlonglong>(30'000'000)})
                  .type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitForSeeks(1));
    EXPECT_EQ(listener.seeks.back(), 30'000'000);
    ASSERT_TRUE(host->position());
    EXPECT_NEAR(*host->position(), 30.0, 3.0);

    command("Seek", {QVariant::fromValue<qlonglong>(-10'000'000)});
    ASSERT_TRUE(waitForSeeks(2));
    EXPECT_NEAR(listener.seeks.back() / 1e6, 20.0, 3.0);
    EXPECT_NEAR(*host->position(), 20.0, 3.0);
    EXPECT_NEAR(player().value("Position").toLongLong() / 1e6, 20.0, 3.0);

    // Past the end acts as Next.
    command("Seek", {QVariant::fromValue<qlonglong>(100'000'000)});
    EXPECT_EQ(queue->activeIndex(), 1);
    EXPECT_EQ(state(), State::Kind::playing);

    ASSERT_EQ(client->set(MprisService::playerInterface, "Volume", 0.4).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(host->volume(), 40);
    EXPECT_DOUBLE_EQ(player().value("Volume").toDouble(), 0.4);

    command("Stop");
    EXPECT_EQ(state(), State::Kind::stopped);
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Stopped");
}

TEST_F(NowPlayingTest, OpenRaiseAndQuitReachTheApplication)
{
    EXPECT_EQ(command("OpenUri", {"file:///music/a%20b.flac"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(command("OpenUri", {"https://radio.example/live"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(command("OpenUri", {"ftp://radio.example/live"}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(opened, QStringList({"/music/a b.flac", "https://radio.example/live"}));
    client->call(MprisService::rootInterface, "Raise");
    client->call(MprisService::rootInterface, "Quit");
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(NowPlayingTest, StepsAreOfferedOnlyWhereTheQueueCanMove)
{
    struct Case {
        int entries;
        std::optional<int> active;
        bool repeat;
        bool canPlay, canGoNext, canGoPrevious;
    };
    const QString file = q(toneFile(1, 800));
    const std::vector<Case> cases = {
        {0, std::nullopt, false, false, false, false},
        {1, 0, false, true, false, false},
        {3, 0, false, true, true, false},
        {3, 1, false, true, true, true},
        {3, 2, false, true, false, true},
        {3, 2, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, active " + std::to_string(c.active.value_or(-1)));
        queue->clear();
        for (int i = 0; i < c.entries; ++i)
            queue->add({file});
        queue->setActiveIndex(c.active);
        queue->setRepeating(c.repeat);
        nowPlaying->update();
        const QVariantMap shown = player();
        EXPECT_EQ(shown.value("CanPlay").toBool(), c.canPlay);
        EXPECT_EQ(shown.value("CanPause").toBool(), c.canPlay);
        EXPECT_EQ(shown.value("CanGoNext").toBool(), c.canGoNext);
        EXPECT_EQ(shown.value("CanGoPrevious").toBool(), c.canGoPrevious);
        EXPECT_FALSE(shown.value("CanSeek").toBool());  // nothing plays
    }
}

} // namespace
} // namespace kavio::test

#include "NowPlayingTest.moc"
