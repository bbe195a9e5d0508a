// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NowPlaying.h"

#include "HostTestKit.h"
#include "platform/MprisService.h"
#include "playback/OpenableTypes.h"
#include "support/BusClient.h"
#include "support/PrivateBus.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <QImage>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <limits>

#include <sys/stat.h>

namespace kavio::test {
namespace {

// Runs NowPlaying against a private D-Bus daemon, with one connection serving the player and a
// second acting as the desktop client. Commands travel from the client through MprisService and
// NowPlaying to the host and queue, while requests to open, raise or quit end in handlers that
// record them. Changes made directly in the player become visible to the client after update() or
// playbackStateChanged(), so tests call one of these before reading properties. The fixture owns
// all the parts and takes them down in reverse order.
class SeekListener : public QObject {
    Q_OBJECT
public:
    std::vector<qlonglong> seeks;
public slots:
    void onSeeked(qlonglong position)
    {
        // Stored before the signal is emitted, so whoever wakes on received() already finds the
        // position in the list.
        seeks.push_back(position);
        emit received();
    }
signals:
    void received();
};

class NowPlayingTest : public HostTest {
protected:
    // Builds from the bottom up: host and queue, the two connections, the service, the client, and
    // NowPlaying last, because it is given all the others it works with.
    void SetUp() override
    {
        ASSERT_TRUE(PrivateBus::instance().ok()) << "dbus-daemon could not be started";
        HostTest::SetUp();
        // Qt keeps one connection per name, so two names are needed for client and server to be
        // separate peers on the bus.
        server = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("now-playing-server"));
        clientBus = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("now-playing-client"));
        mpris = std::make_unique<MprisService>(server);
        // What the engine plays and the playlist formats, as the controller
        // hands them over.
        mpris->setSupportedMimeTypes(OpenableTypes::mimeTypes(OpenableTypes::playableAudio()));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The tests share one bus daemon. Adding the test's name to the service name keeps them
        // from claiming the same one.
        ASSERT_TRUE(mpris->start(MprisService::defaultServiceName + ".test" + QString::fromLatin1(info->name())));
        client = std::make_unique<BusClient>(clientBus, mpris->serviceName(), MprisService::objectPath);
        artFolder = QString::fromStdString((makeTempDir("art") / "Kavio-art").string());
        artwork = std::make_unique<MprisArtwork>(artFolder);
        NowPlaying::Handlers handlers;
        handlers.open = [this](const QStringList& paths) { opened << paths; };
        handlers.raise = [this] { ++raised; };
        handlers.quit = [this] { ++quits; };
        // NowPlaying gets a plain pointer to the artwork, so the fixture stays its owner and must
        // keep it alive for longer.
        nowPlaying = std::make_unique<NowPlaying>(*host, *queue, *mpris, handlers, artwork.get());
    }
    void TearDown() override
    {
        // NowPlaying goes first because it works with the artwork, the service, the host and the
        // queue. The base class releases its own parts last.
        nowPlaying.reset();
        artwork.reset();
        client.reset();
        mpris.reset();
        HostTest::TearDown();
    }

    QVariantMap player() const { return client->getAll(MprisService::playerInterface); }
    // A map nested in a D-Bus reply arrives still packed, so asMap() has to unpack it before its
    // keys can be read.
    QVariantMap metadata() const { return asMap(player().value("Metadata")); }
    // Sends one player command and returns its reply, which may be an error. Playback starts on a
    // worker, so the helper waits for that before it refreshes the published state; otherwise a
    // test could read properties from before the command.
    QDBusMessage command(const char* method, const QVariantList& arguments = {})
    {
        QDBusMessage reply = client->call(MprisService::playerInterface, QLatin1String(method), arguments);
        host->waitForPlayWorker();
        // What the controller does on the state update that follows.
        nowPlaying->playbackStateChanged();
        return reply;
    }
    // Until the queue has read the entry's tags (the shown fields are the
    // queue's).
    void waitForTags(int index)
    {
        // Polls because tags are read in the background. An index without an entry counts as not
        // ready, so a wrong index ends in a timeout rather than a crash.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto item = queue->item(index);
                return item && item->tags != PlaylistItem::Tags::pending;
            },
            20000));
    }
    // With no track the value is absent and the result is an empty path.
    QString trackPath() const { return metadata().value("mpris:trackid").value<QDBusObjectPath>().path(); }
    State::Kind state() const { return host->playbackState().kind; }

    // QDBusConnection has no default constructor, so both members need a name here and are
    // replaced in SetUp().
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

// MPRIS knows three statuses and none for buffering, so a stalled stream has to be mapped to one
// of them.
TEST(NowPlayingStatus, AStalledStreamShowsAsPlaying)
{
    struct Case {
        State state;
        MprisPlaybackStatus status;
    };
    for (const Case& c :
         {Case{State::playing(), MprisPlaybackStatus::Playing}, Case{State::stalled(37), MprisPlaybackStatus::Playing},
          Case{State::paused(), MprisPlaybackStatus::Paused}, Case{State::stopped(), MprisPlaybackStatus::Stopped}})
        EXPECT_EQ(NowPlaying::statusOf(c.state), c.status);
}

TEST_F(NowPlayingTest, TheActiveEntryIsShownWithTitleLengthAndCover)
{
    const QString covered = q(AudioFixtures::path("cover-png.mp3"));
    const QString plain = q(toneFile(60, 500));
    fill({covered, plain});
    // Gives the entry a display text unlike the title in its tag, so a title taken from the wrong
    // place would be noticed.
    queue->updateItem(0, QStringLiteral("Objects – in Colour"), std::nullopt);
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    playAndWait(0);
    host->pause();
    // The shown fields come from the queue, so its tags must be in before the state is published.
    // In the other order the metadata would be built from an entry still pending.
    waitForTags(0);
    nowPlaying->playbackStateChanged();

    QVariantMap shown = metadata();
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Paused");
    // The tag's title, not the entry's display text.
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("Covered"));
    EXPECT_EQ(shown.value("xesam:url").toString(), QUrl::fromLocalFile(covered).toString());
    ASSERT_TRUE(host->duration());
    // MPRIS gives lengths in whole microseconds and the host in seconds, so a rounding difference
    // of one microsecond is allowed.
    EXPECT_NEAR(shown.value("mpris:length").toLongLong(), *host->duration() * 1e6, 1.0);
    const QUrl art(shown.value("mpris:artUrl").toString());
    ASSERT_TRUE(art.isLocalFile());
    // The added slash makes sure the file lies inside the folder; a sibling such as "Kavio-art2"
    // would pass a bare prefix check.
    EXPECT_TRUE(art.toLocalFile().startsWith(artFolder + "/"));
    // This cover is small enough to keep its own size.
    EXPECT_EQ(QImage(art.toLocalFile()).size(), QSize(64, 48));
    const QString firstTrack = trackPath();
    EXPECT_FALSE(firstTrack.isEmpty());

    // The next entry is another track: new id, no cover, the old file gone.
    ASSERT_EQ(command("Next").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(queue->activeIndex(), 1);
    shown = metadata();
    // Clients tell tracks apart by this id, so it has to change even where other fields happen to
    // be equal.
    EXPECT_NE(trackPath(), firstTrack);
    EXPECT_FALSE(shown.contains("mpris:artUrl"));
    EXPECT_FALSE(QFile::exists(art.toLocalFile()));
    // A file without a title shows its name without the extension.
    EXPECT_EQ(shown.value("xesam:title").toString(), QFileInfo(plain).completeBaseName());
    // An unknown artist leaves the key out altogether instead of sending an empty list.
    EXPECT_FALSE(shown.contains("xesam:artist"));
    // 60 seconds are 60,000,000 microseconds. The margin of 0.2 seconds allows for what the
    // encoded file adds or lacks.
    EXPECT_NEAR(shown.value("mpris:length").toLongLong(), 60e6, 0.2e6);

    // A picture handed in by the application takes the place of the file's.
    NowPlaying::Handlers handedIn;
    handedIn.artwork = [] {
        QImage red(8, 6, QImage::Format_RGB32);
        red.fill(Qt::red);
        return std::optional<QImage>(red);
    };
    // The old object is destroyed before the new one is built. A direct assignment would construct
    // the new one first and run the old one's destructor after it, with both using the same
    // service and artwork.
    nowPlaying.reset();
    nowPlaying = std::make_unique<NowPlaying>(*host, *queue, *mpris, handedIn, artwork.get());
    // Nothing calls update() here, so the constructor itself must publish the current track and
    // its picture.
    const QUrl given(metadata().value("mpris:artUrl").toString());
    ASSERT_TRUE(given.isLocalFile());
    EXPECT_EQ(QImage(given.toLocalFile()).size(), QSize(8, 6));

    // An empty queue is no track at all.
    host->stop();
    // Clearing alone changes only the queue; the call after it is what brings the empty state to
    // the client.
    queue->clear();
    nowPlaying->playbackStateChanged();
    EXPECT_TRUE(metadata().isEmpty());
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Stopped");
}

TEST_F(NowPlayingTest, TransportCommandsDriveThePlayer)
{
    // Two long tracks leave room to seek within the first and give a seek past its end somewhere
    // to go.
    fill({q(toneFile(60, 600)), q(toneFile(60, 700))});
    queue->setActiveIndex(0);
    nowPlaying->update(); // as the controller does when the queue changed
    KA_SetConfig(KA_CONFIG_NOSOUND_SPEED, 1);
    SeekListener listener;
    // Subscribed on the client's connection, so the signal has to cross the bus. The slot is
    // looked up by name at run time, which is why the listener needs Q_OBJECT and the moc include
    // at the end.
    ASSERT_TRUE(clientBus.connect(mpris->serviceName(), MprisService::objectPath, MprisService::playerInterface,
                                  "Seeked", &listener, SLOT(onSeeked(qlonglong))));

    command("PlayPause"); // stopped: starts
    ASSERT_EQ(state(), State::Kind::playing);
    // The stream handle is kept to show that Play during playback doesn't start the track afresh:
    // a restart would create another stream.
    const auto stream = AudioEngineTestPeer::stream(*engine);
    command("Play"); // playing already: the track goes on
    EXPECT_EQ(AudioEngineTestPeer::stream(*engine), stream);
    command("Pause");
    ASSERT_EQ(state(), State::Kind::paused);
    command("Pause"); // paused: stays paused
    EXPECT_EQ(state(), State::Kind::paused);
    command("PlayPause"); // paused: resumes
    EXPECT_EQ(state(), State::Kind::playing);
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Playing");
    EXPECT_TRUE(player().value("CanSeek").toBool());

    QSignalSpy seeked(&listener, &SeekListener::received);
    // The signal may arrive while the call waits for its reply.
    const auto waitForSeeks = [&](std::size_t count) {
        // Counts the recorded positions rather than the spy's signals, and looks before it waits,
        // so a seek that has already arrived isn't waited for again. Each further wait gives up
        // after ten seconds.
        while (listener.seeks.size() < count)
            if (!seeked.wait(10000))
                return false;
        return true;
    };
    // SetPosition names the track it is meant for, so the current track id is read just before the
    // call. The position is in microseconds: 30'000'000 is 30 seconds.
    ASSERT_EQ(command("SetPosition",
                      {QVariant::fromValue(QDBusObjectPath(trackPath())), QVariant::fromValue<qlonglong>(30'000'000)})
                  .type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitForSeeks(1));
    // The signal carries exactly the position asked for, while the player's own position moves on
    // during the check and so gets a margin of three seconds.
    EXPECT_EQ(listener.seeks.back(), 30'000'000);
    ASSERT_TRUE(host->position());
    EXPECT_NEAR(*host->position(), 30.0, 3.0);
    // Past the end is ignored, also where the client's length is stale.
    mpris->commands().setPosition(600'000'000);
    host->waitForPlayWorker();
    EXPECT_NEAR(*host->position(), 30.0, 3.0);
    // An ignored position must not be announced either, so the count stays at the one earlier
    // seek.
    EXPECT_EQ(listener.seeks.size(), 1u);

    // Seek is relative, unlike SetPosition: 10 seconds back from about 30 gives about 20.
    command("Seek", {QVariant::fromValue<qlonglong>(-10'000'000)});
    ASSERT_TRUE(waitForSeeks(2));
    EXPECT_NEAR(listener.seeks.back() / 1e6, 20.0, 3.0);
    EXPECT_NEAR(*host->position(), 20.0, 3.0);
    EXPECT_NEAR(player().value("Position").toLongLong() / 1e6, 20.0, 3.0);

    // Past the end acts as Next.
    command("Seek", {QVariant::fromValue<qlonglong>(100'000'000)});
    // About 20 seconds plus 100 lies beyond the 60-second track, so the queue moves from entry 0
    // to entry 1 and keeps playing.
    EXPECT_EQ(queue->activeIndex(), 1);
    EXPECT_EQ(state(), State::Kind::playing);

    ASSERT_EQ(client->set(MprisService::playerInterface, "Volume", 0.4).type(), QDBusMessage::ReplyMessage);
    // MPRIS counts volume from 0.0 to 1.0 and the host in percent, so 0.4 becomes 40 and is read
    // back as 0.4.
    EXPECT_EQ(host->volume(), 40);
    EXPECT_DOUBLE_EQ(player().value("Volume").toDouble(), 0.4);

    command("Stop");
    EXPECT_EQ(state(), State::Kind::stopped);
    EXPECT_EQ(player().value("PlaybackStatus").toString(), "Stopped");
}

TEST_F(NowPlayingTest, TheTagsFillTheFieldsDesktopWidgetsShow)
{
    const QString tagged = q(AudioFixtures::path("tagged-v24.mp3"));
    fill({tagged});
    queue->updateItem(0, QStringLiteral("Artist - Tïtle ✓ 日本"), std::nullopt);
    queue->setActiveIndex(0);
    // Nothing plays in this test: an active entry whose tags have been read is enough to fill the
    // metadata.
    waitForTags(0);
    nowPlaying->update();
    const QVariantMap shown = metadata();
    // The display text set above joins artist and title, while the client gets them in separate
    // fields.
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("Tïtle ✓ 日本"));
    // xesam:artist is a list of strings by definition, so even a single artist is sent as a list.
    EXPECT_EQ(shown.value("xesam:artist").toStringList(), QStringList{"Artist"});
    EXPECT_EQ(shown.value("xesam:album").toString(), QStringLiteral("Album"));
    EXPECT_EQ(shown.value("xesam:url").toString(), QUrl::fromLocalFile(tagged).toString(QUrl::FullyEncoded));
}

TEST_F(NowPlayingTest, TheFieldsAreTheQueuesNotTheFileReadAgain)
{
    // The entry's fields differ from the file's tags on purpose: what the
    // queue holds is what shows.
    PlaylistItem entry(q(AudioFixtures::path("tagged-v24.mp3")));
    // Marks the fields below as already read; an entry still pending would be waiting for the tags
    // of its file.
    entry.tags = PlaylistItem::Tags::read;
    entry.artist = QStringLiteral("Queue Artist");
    entry.title = QStringLiteral("Queue Title");
    entry.album = QStringLiteral("Queue Album");
    entry.trackNumber = 4;
    queue->appendRestoredItems({entry});
    queue->setActiveIndex(0);
    nowPlaying->update();
    const QVariantMap shown = metadata();
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("Queue Title"));
    EXPECT_EQ(shown.value("xesam:artist").toStringList(), QStringList{"Queue Artist"});
    EXPECT_EQ(shown.value("xesam:album").toString(), QStringLiteral("Queue Album"));
    EXPECT_EQ(shown.value("xesam:trackNumber").toInt(), 4);
}

TEST_F(NowPlayingTest, ACueTrackShowsItsPerformerTitleAndNumberApart)
{
    const auto dir = makeTempDir("now-playing-cue");
    std::filesystem::copy_file(toneFile(6, 440), dir / "whole.wav");
    // The unnamed stream is closed at the end of this statement, so the sheet is complete on disk
    // before the queue reads it. The second track starts at 00:03:00, three seconds into the
    // six-second file.
    std::ofstream(dir / "album.cue") << "PERFORMER \"Album Artist\"\nTITLE \"The Album\"\nFILE \"whole.wav\" WAVE\n"
                                        "  TRACK 01 AUDIO\n    TITLE \"First Cue Track\"\n"
                                        "    PERFORMER \"Cue Performer\"\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:03:00\n";
    queue->add({q(dir / "album.cue")});
    // The snapshot is taken on the queue's own work queue. One sheet must have become two entries
    // before the loop can select them by index.
    ASSERT_EQ(queue->queue().sync([&] { return queue->snapshot().size(); }), 2u);
    for (int index : {0, 1}) {
        queue->setActiveIndex(index);
        nowPlaying->update();
        const QVariantMap shown = metadata();
        // Entries count from 0 and cue tracks from 1.
        EXPECT_EQ(shown.value("xesam:trackNumber").toInt(), index + 1);
        if (index == 0) {
            EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("First Cue Track"));
            EXPECT_EQ(shown.value("xesam:artist").toStringList(), QStringList{"Cue Performer"});
        } else {
            EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("Second"));
            // The sheet does name "Album Artist" for the whole album, but that isn't used in place
            // of the track's own performer.
            EXPECT_FALSE(shown.contains("xesam:artist")) << "the track names no performer";
        }
        // The album comes from the TITLE above the first TRACK line, so both tracks share it.
        EXPECT_EQ(shown.value("xesam:album").toString(), QStringLiteral("The Album"));
    }
    // A file without a number shows none.
    queue->add({q(toneFile(1, 900))});
    // The two cue tracks hold indexes 0 and 1, so the added file is entry 2.
    queue->setActiveIndex(2);
    nowPlaying->update();
    EXPECT_FALSE(metadata().contains("xesam:trackNumber"));
}

TEST_F(NowPlayingTest, AnAbsurdLengthIsHeldAtTheLargestTheControlsTake)
{
    // Lengths as a damaged playlist or saved queue may hold them; the
    // player isn't playing, so the entry's own length is shown.
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    // Seconds become microseconds in a signed 64-bit value. The first row holds the most whole
    // seconds that fit: 9,223,372,036,854 gives 9,223,372,036,854,000,000. One second more would
    // overflow, so that row and the largest possible input both show the maximum.
    const struct {
        int64_t seconds;
        int64_t shown;
    } cases[] = {{most / 1'000'000, most / 1'000'000 * 1'000'000}, {most / 1'000'000 + 1, most}, {most, most}};
    for (const auto& c : cases) {
        // Each round starts from an empty queue, so index 0 is the entry just built.
        queue->clear();
        PlaylistItem item(QStringLiteral("/nowhere/long.mp3"));
        item.title = QStringLiteral("Long");
        item.duration = c.seconds;
        queue->appendRestoredItems({item});
        queue->setActiveIndex(0);
        nowPlaying->update();
        EXPECT_EQ(metadata().value("mpris:length").toLongLong(), c.shown) << c.seconds;
    }
}

TEST_F(NowPlayingTest, ShuffleAndLoopStatusAreReadAndSet)
{
    fill({q(toneFile(1, 810)), q(toneFile(1, 820))});
    // The last of two entries is active, so whether Next is offered depends on repeat alone.
    queue->setActiveIndex(1);
    nowPlaying->update();
    EXPECT_FALSE(player().value("Shuffle").toBool());
    EXPECT_EQ(player().value("LoopStatus").toString(), "None");
    EXPECT_FALSE(player().value("CanGoNext").toBool()) << "the last entry, no repeat";

    ASSERT_EQ(client->set(MprisService::playerInterface, "LoopStatus", QStringLiteral("Playlist")).type(),
              QDBusMessage::ReplyMessage);
    // No update() comes in between: setting the property over the bus must change the queue and
    // refresh what the client reads back.
    EXPECT_TRUE(queue->repeating());
    EXPECT_EQ(player().value("LoopStatus").toString(), "Playlist");
    EXPECT_TRUE(player().value("CanGoNext").toBool()) << "repeat wraps around";
    // Repeating one track is not offered: nothing changes.
    client->set(MprisService::playerInterface, "LoopStatus", QStringLiteral("Track"));
    EXPECT_TRUE(queue->repeating());
    EXPECT_EQ(player().value("LoopStatus").toString(), "Playlist");
    ASSERT_EQ(client->set(MprisService::playerInterface, "LoopStatus", QStringLiteral("None")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_FALSE(queue->repeating());

    ASSERT_EQ(client->set(MprisService::playerInterface, "Shuffle", true).type(), QDBusMessage::ReplyMessage);
    // As with the loop status, the value set by the client has to reach the queue and the
    // published property without an extra update().
    EXPECT_TRUE(queue->shuffle());
    EXPECT_TRUE(player().value("Shuffle").toBool());
    // A change made in the player shows at the next update.
    queue->setShuffle(false);
    queue->setRepeating(true);
    nowPlaying->update();
    EXPECT_FALSE(player().value("Shuffle").toBool());
    EXPECT_EQ(player().value("LoopStatus").toString(), "Playlist");
}

TEST_F(NowPlayingTest, OpenUriOpensOnlyWhatThePlayerPlays)
{
    const std::filesystem::path dir = makeTempDir("open-uri");
    const QString song = q(toneFile(1, 830));
    // The space in this name tests that an encoded URI, "a%20b.flac", is turned back into the real
    // path.
    std::filesystem::copy_file(song.toStdString(), dir / "a b.flac");
    {
        std::ofstream(dir / "list.m3u") << "#EXTM3U\n" << song.toStdString() << "\n";
    }
    {
        std::ofstream(dir / "secret") << "root:x:0:0:root:/root:/bin/bash\n";
    }
    {
        std::ofstream(dir / "theme.wsz") << "PK\x03\x04 not really";
    }
    // Opening a pipe for reading blocks until someone writes to it, so looking into this one would
    // hang the player. Its name ends in .mp3, so the extension alone can't rule it out.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    const auto uri = [&](const char* name) { return QUrl::fromLocalFile(q(dir / name)).toString(QUrl::FullyEncoded); };
    struct Case {
        QString uri;
        bool opened;
    };
    const std::vector<Case> cases = {
        {uri("a b.flac"), true},
        {uri("list.m3u"), true},
        {"https://radio.example/live", true},
        {"ftp://radio.example/live", false},
        {uri("secret"), false}, // not audio, whatever it is
        {uri("theme.wsz"), false}, // skins are not installed from outside
        {uri("pipe.mp3"), false}, // never opened to look at it
        {uri("missing.mp3"), false},
        {"file:///etc/shadow", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        // Emptied for every case, so the count below belongs to this URI alone.
        opened.clear();
        const QDBusMessage reply = command("OpenUri", {c.uri});
        // A refusal has to reach the caller as a D-Bus error instead of being dropped silently.
        EXPECT_EQ(reply.type(), c.opened ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage);
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0) << opened.join(", ").toStdString();
    }
    // The supported types belong to the root interface, not to the player's, and come from the
    // list the fixture handed over.
    const QStringList supported =
        client->getAll(MprisService::rootInterface).value("SupportedMimeTypes").toStringList();
    EXPECT_TRUE(supported.contains("audio/flac") && supported.contains("audio/x-mpegurl"))
        << supported.join(' ').toStdString();
    EXPECT_FALSE(supported.contains("application/x-kavio-skin"));
}

TEST_F(NowPlayingTest, AFolderFromOutsideIsWalkedOffTheMainThreadWithinBounds)
{
    const std::filesystem::path dir = makeTempDir("open-folder");
    const QString song = q(toneFile(1, 840));
    std::filesystem::create_directories(dir / "disc 1" / "extras");
    std::filesystem::copy_file(song.toStdString(), dir / "disc 1" / "01.flac");
    // The capital extension and the extra folder level show that case doesn't matter and that
    // subfolders are walked.
    std::filesystem::copy_file(song.toStdString(), dir / "disc 1" / "extras" / "02.FLAC");
    {
        std::ofstream(dir / "notes.txt") << "x";
    }
    // Deeper than a walk from outside goes.
    std::filesystem::path deep = dir;
    // The loop includes its upper bound, so it makes one level more than maxFolderDepth and the
    // file below lies just out of reach.
    for (int i = 0; i <= NowPlaying::maxFolderDepth; ++i)
        deep /= "d";
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(song.toStdString(), deep / "too-deep.flac");

    const QDBusMessage reply = client->call(MprisService::playerInterface, "OpenUri",
                                            {QUrl::fromLocalFile(q(dir)).toString()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The call returned before the walk ended: the files come later, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    // An exact list checks several things at once: the text file and the file that lies too deep
    // are left out, and a folder's own file comes before those of its subfolder.
    EXPECT_EQ(opened, QStringList({q(dir / "disc 1" / "01.flac"), q(dir / "disc 1" / "extras" / "02.FLAC")}));

    // The bounds themselves, on the walk alone.
    const std::filesystem::path many = makeTempDir("many");
    // Five files more than the limit, so the walk has to stop at exactly maxFolderFiles. Their
    // content is no audio at all: this walk chooses by extension.
    for (int i = 0; i < NowPlaying::maxFolderFiles + 5; ++i)
        std::ofstream(many / ("t" + std::to_string(i) + ".mp3")) << "x";
    EXPECT_EQ(NowPlaying::playableFilesIn(q(many), {"mp3"}).size(), NowPlaying::maxFolderFiles);
}

TEST_F(NowPlayingTest, OpenRaiseAndQuitReachTheApplication)
{
    const QString song = q(toneFile(1, 850));
    EXPECT_EQ(command("OpenUri", {QUrl::fromLocalFile(song).toString()}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(command("OpenUri", {"https://radio.example/live"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(command("OpenUri", {"ftp://radio.example/live"}).type(), QDBusMessage::ErrorMessage);
    // The handler gets a local file as a plain path and a web address unchanged. The refused ftp
    // address never reaches it.
    EXPECT_EQ(opened, QStringList({song, "https://radio.example/live"}));
    client->call(MprisService::rootInterface, "Raise");
    client->call(MprisService::rootInterface, "Quit");
    // Each request must arrive exactly once, which is why the handlers count instead of setting a
    // flag.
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
    // Without repeat, the first entry has no previous and the last has no next, so a single entry
    // has neither. The final two rows differ in repeat alone: from entry 2 of 3 it wraps around
    // and makes Next available.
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
        // The same file is added several times. Duplicates stay separate entries, so one short
        // tone is enough for every queue length.
        for (int i = 0; i < c.entries; ++i)
            queue->add({file});
        // Set after the entries exist, since an index needs something to point at. The empty queue
        // gets no active entry.
        queue->setActiveIndex(c.active);
        queue->setRepeating(c.repeat);
        nowPlaying->update();
        const QVariantMap shown = player();
        EXPECT_EQ(shown.value("CanPlay").toBool(), c.canPlay);
        // Pausing is offered wherever playing is, even while the player is stopped, so both are
        // checked against the same column.
        EXPECT_EQ(shown.value("CanPause").toBool(), c.canPlay);
        EXPECT_EQ(shown.value("CanGoNext").toBool(), c.canGoNext);
        EXPECT_EQ(shown.value("CanGoPrevious").toBool(), c.canGoPrevious);
        EXPECT_FALSE(shown.value("CanSeek").toBool()); // nothing plays
    }
}

} // namespace
} // namespace kavio::test

#include "NowPlayingTest.moc"
