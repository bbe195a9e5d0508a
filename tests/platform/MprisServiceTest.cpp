// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MprisService.h"

#include "support/BusClient.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kavio::test {
namespace {

// Runs MprisService on a private D-Bus daemon and checks both what a bus client sees and what the
// player gets told. The fixture opens one connection for the service and another for the client,
// so calls, property reads and signals really cross the bus. Client commands end up as strings in
// `calls`, while the service's signals end up in a ChangeListener whose `received` signal wakes
// waitForSignals(). The last tests do without the fixture: one starts a service with no bus behind
// it, the others call static functions of MprisService.
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Collects the PropertiesChanged signals the service sends.
class ChangeListener : public QObject {
    Q_OBJECT
public:
    // Keeps the interface name and the changed values of one signal. The third signal argument,
    // the list of invalidated properties, is dropped.
    struct Change {
        QString interface;
        QVariantMap changed;
    };
    // Property changes and seeks go to separate lists, so the order between the two kinds is not
    // recorded.
    std::vector<Change> changes;
    std::vector<qlonglong> seeks;

public slots:
    // QDBusConnection::connect() finds this slot by the signature text given to SLOT(), so the
    // parameter types here and the text in SetUp() and TearDown() have to change together.
    void onChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        changes.push_back({interface, changed});
        // Emitted after the entry is stored, so that whoever wakes up already counts it.
        emit received();
    }
    void onSeeked(qlonglong position)
    {
        seeks.push_back(position);
        emit received();
    }
signals:
    void received();
};

// Gives each test a started service, a client for it and a listener. Metadata, status and
// capabilities are left as the service has them at first, so a test sets those it needs.
class MprisServiceTest : public ::testing::Test {
protected:
    // The order matters: commands and types are set before start(), and the client and the
    // listener come after it because they need serviceName(), which can differ from the default
    // name when another player holds that.
    void SetUp() override
    {
        ASSERT_TRUE(PrivateBus::instance().ok()) << "dbus-daemon could not be started";
        // Qt keeps bus connections by name and hands back the existing one when a name is used
        // again. Two names are therefore needed to get two separate peers on the bus.
        server = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("mpris-server"));
        clientBus = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("mpris-client"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(clientBus.isConnected());
        service = std::make_unique<MprisService>(server);
        service->setCommands(recordingCommands());
        // The types the player hands over (it offers none of its own).
        service->setSupportedMimeTypes(
            {QStringLiteral("audio/mpeg"), QStringLiteral("audio/flac"), QStringLiteral("audio/x-mpegurl")});
        ASSERT_TRUE(service->start());
        client = std::make_unique<BusClient>(clientBus, service->serviceName(), MprisService::objectPath);
        // The result is asserted because a mistyped slot signature would otherwise show up only as
        // signals that do not arrive.
        ASSERT_TRUE(clientBus.connect(service->serviceName(), MprisService::objectPath, propertiesInterface,
                                      QStringLiteral("PropertiesChanged"), &listener,
                                      SLOT(onChanged(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(clientBus.connect(service->serviceName(), MprisService::objectPath, MprisService::playerInterface,
                                      QStringLiteral("Seeked"), &listener, SLOT(onSeeked(qlonglong))));
    }
    void TearDown() override
    {
        clientBus.disconnect(QString(), MprisService::objectPath, propertiesInterface,
                             QStringLiteral("PropertiesChanged"), &listener,
                             SLOT(onChanged(QString, QVariantMap, QStringList)));
        clientBus.disconnect(QString(), MprisService::objectPath, MprisService::playerInterface,
                             QStringLiteral("Seeked"), &listener, SLOT(onSeeked(qlonglong)));
        client.reset();
        service.reset();
    }

    // Builds commands that append one string per call to `calls`: the name, then the argument if
    // there is one. A seek by -5'000'000 is recorded as "seek -5000000", and a volume of 0.75 as
    // "volume 0.750000", since std::to_string writes six decimals.
    MprisCommands recordingCommands()
    {
        MprisCommands c;
        // The inner lambda copies `name` because the outer call has returned long before the
        // callback runs. `this` is only a pointer, so the commands must not be called after the
        // fixture is gone.
        const auto record = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        c.play = record("play");
        c.pause = record("pause");
        c.playPause = record("playPause");
        c.stop = record("stop");
        c.next = record("next");
        c.previous = record("previous");
        c.raise = record("raise");
        c.quit = record("quit");
        c.seek = [this](int64_t offset) { calls.push_back("seek " + std::to_string(offset)); };
        c.setPosition = [this](int64_t position) { calls.push_back("setPosition " + std::to_string(position)); };
        c.openUri = [this](const QUrl& uri) { calls.push_back("open " + uri.toString().toStdString()); };
        c.setVolume = [this](double volume) { calls.push_back("volume " + std::to_string(volume)); };
        return c;
    }

    // Waits until `count` signals have arrived in all.
    bool waitForSignals(std::size_t count)
    {
        // The spy exists before the first count, and its wait() runs the event loop in which the
        // bus signals are delivered to the listener.
        QSignalSpy spy(&listener, &ChangeListener::received);
        // Counts everything since the test began, changes and seeks together, so a second call
        // needs the running total and not the number of new signals. The ten seconds apply to each
        // wait, not to the whole loop. It may return with more than `count` signals, which is why
        // callers check the sizes themselves.
        while (listener.changes.size() + listener.seeks.size() < count)
            if (!spy.wait(10000))
                return false;
        return true;
    }

    static MprisCapabilities everything() { return {true, true, true, true, true}; }

    // The default id is the one the command tests send as their track path. The length of
    // 183'000'000 microseconds (3 min 3 s) is the upper bound for SetPosition there, and the title
    // has characters outside ASCII to show that they survive the bus.
    MprisMetadata track(const QString& id = QStringLiteral("/org/kavio/Kavio/track/7"))
    {
        MprisMetadata m;
        m.trackId = id;
        m.title = QStringLiteral("Fünf – Ways");
        m.lengthMicroseconds = 183'000'000;
        m.artUrl = QUrl::fromLocalFile(QStringLiteral("/run/user/1/Kavio-art/art-1.png"));
        return m;
    }

    // QDBusConnection has no default constructor, so both start as unconnected objects with an
    // empty name until SetUp() assigns the real ones.
    QDBusConnection server{QString()};
    QDBusConnection clientBus{QString()};
    std::unique_ptr<MprisService> service;
    std::unique_ptr<BusClient> client;
    ChangeListener listener;
    std::vector<std::string> calls;
};

TEST_F(MprisServiceTest, TheRootInterfaceDescribesThePlayer)
{
    // Replaces the list set in SetUp() while the service is already running, so the test also
    // shows that a later list is the one served.
    service->setSupportedMimeTypes({QStringLiteral("audio/mpeg"), QStringLiteral("audio/flac")});
    const QVariantMap root = client->getAll(MprisService::rootInterface);
    EXPECT_EQ(root.value("Identity").toString(), "Kavio");
    EXPECT_EQ(root.value("DesktopEntry").toString(), "kavio");
    EXPECT_TRUE(root.value("CanQuit").toBool());
    EXPECT_TRUE(root.value("CanRaise").toBool());
    EXPECT_FALSE(root.value("HasTrackList").toBool());
    EXPECT_EQ(root.value("SupportedUriSchemes").toStringList(), QStringList({"file", "http", "https"}));
    EXPECT_EQ(root.value("SupportedMimeTypes").toStringList(), QStringList({"audio/mpeg", "audio/flac"}));
}

TEST_F(MprisServiceTest, PlayerPropertiesCarryTheTrackWithTheirBusTypes)
{
    service->setMetadata(track());
    service->setPlaybackStatus(MprisPlaybackStatus::Paused);
    // The flags alternate so that a neighbouring pair mixed up on its way to the bus properties
    // would fail one of the checks below.
    service->setCapabilities({true, false, true, false, true});
    service->setVolume(0.25);
    // The position is supplied by a function and not by a setter, so the player does not have to
    // push every tick to the service. The value stands for 42.5 seconds.
    service->setPositionReader([] { return int64_t{42'500'000}; });

    const QVariantMap player = client->getAll(MprisService::playerInterface);
    EXPECT_EQ(player.value("PlaybackStatus").toString(), "Paused");
    EXPECT_EQ(player.value("Position").toLongLong(), 42'500'000);
    // toLongLong() would also convert a narrower integer, so only the type check shows that a
    // 64-bit value was sent, as MPRIS requires.
    EXPECT_EQ(player.value("Position").metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_DOUBLE_EQ(player.value("Volume").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(player.value("Rate").toDouble(), 1.0);
    EXPECT_TRUE(player.value("CanPlay").toBool());
    EXPECT_FALSE(player.value("CanPause").toBool());
    EXPECT_TRUE(player.value("CanGoNext").toBool());
    EXPECT_FALSE(player.value("CanGoPrevious").toBool());
    EXPECT_TRUE(player.value("CanSeek").toBool());
    EXPECT_TRUE(player.value("CanControl").toBool());

    const QVariantMap metadata = asMap(player.value("Metadata"));
    // A plain string would compare equal as text, so the type is checked first: MPRIS wants the
    // track id as an object path.
    ASSERT_TRUE(metadata.value("mpris:trackid").canConvert<QDBusObjectPath>());
    EXPECT_EQ(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/kavio/Kavio/track/7");
    EXPECT_EQ(metadata.value("xesam:title").toString(), QStringLiteral("Fünf – Ways"));
    EXPECT_EQ(metadata.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 183'000'000);
    EXPECT_EQ(metadata.value("mpris:artUrl").toString(), "file:///run/user/1/Kavio-art/art-1.png");
}

TEST_F(MprisServiceTest, MetadataLeavesOutWhatIsUnknown)
{
    MprisMetadata stream;
    stream.trackId = QStringLiteral("/org/kavio/Kavio/track/1");
    stream.title = QStringLiteral("Buffering 37%");
    service->setMetadata(stream);
    QVariantMap metadata = asMap(client->getAll(MprisService::playerInterface).value("Metadata"));
    // Comparing the whole key list shows that length, art URL, artists and the rest are absent.
    // QVariantMap sorts its keys, which fixes the order expected here.
    EXPECT_EQ(QStringList(metadata.keys()), QStringList({"mpris:trackid", "xesam:title"}));

    // With no track at all even the track id goes, and the map is empty.
    service->setMetadata({});
    metadata = asMap(client->getAll(MprisService::playerInterface).value("Metadata"));
    EXPECT_TRUE(metadata.isEmpty());
}

// Sets four values, repeats the same four and then makes a fifth change. Five signals must result;
// had a repeat been announced, it would take the place of the final status change at index 4.
TEST_F(MprisServiceTest, EveryChangeIsAnnouncedWithOnlyWhatChanged)
{
    service->setMetadata(track());
    service->setPlaybackStatus(MprisPlaybackStatus::Playing);
    service->setCapabilities({true, true, false, false, false});
    service->setVolume(0.5);
    // Unchanged values announce nothing: the next announcement is the
    // status change that follows them.
    service->setMetadata(track());
    service->setPlaybackStatus(MprisPlaybackStatus::Playing);
    service->setCapabilities({true, true, false, false, false});
    service->setVolume(0.5);
    service->setPlaybackStatus(MprisPlaybackStatus::Stopped);
    ASSERT_TRUE(waitForSignals(5));

    ASSERT_EQ(listener.changes.size(), 5u);
    for (const auto& change : listener.changes)
        EXPECT_EQ(change.interface, MprisService::playerInterface);
    EXPECT_EQ(QStringList(listener.changes[0].changed.keys()), QStringList({"Metadata"}));
    EXPECT_EQ(asMap(listener.changes[0].changed.value("Metadata")).value("xesam:title").toString(),
              QStringLiteral("Fünf – Ways"));
    // The whole map is compared, so any other property sent along with the status would fail the
    // test.
    EXPECT_EQ(listener.changes[1].changed, QVariantMap({{"PlaybackStatus", "Playing"}}));
    // Two flags changed in one call give one signal with both. The three that stay false are
    // missing from it because they were false before the call.
    EXPECT_EQ(listener.changes[2].changed, QVariantMap({{"CanPlay", true}, {"CanPause", true}}));
    EXPECT_EQ(listener.changes[3].changed, QVariantMap({{"Volume", 0.5}}));
    EXPECT_EQ(listener.changes[4].changed, QVariantMap({{"PlaybackStatus", "Stopped"}}));
}

TEST_F(MprisServiceTest, SeeksAreAnnouncedWithTheNewPosition)
{
    // A jump in position is sent as the Seeked signal and so lands in `seeks`, not in `changes`.
    service->notifySeeked(12'000'000);
    ASSERT_TRUE(waitForSignals(1));
    ASSERT_EQ(listener.seeks.size(), 1u);
    EXPECT_EQ(listener.seeks[0], 12'000'000);
}

// One client call and the single record it must leave in `calls`. `expected` is a bare pointer, so
// a computed string has to outlive the table, as `flacOpened` does.
struct CommandCase {
    const char* interface; // "root" or "player"
    const char* method;
    QVariantList arguments;
    const char* expected; // the callback reached, "" for none
};

TEST_F(MprisServiceTest, EveryCommandReachesItsCallback)
{
    service->setMetadata(track());
    service->setCapabilities(everything());
    const QVariant trackPath = QVariant::fromValue(QDBusObjectPath("/org/kavio/Kavio/track/7"));
    // OpenUri opens only files that are there.
    const std::filesystem::path music = makeTempDir("music");
    // The space in the name makes the encoded and readable forms of the URI differ: the client
    // sends "a%20b.flac".
    std::ofstream(music / "a b.flac") << "fLaC";
    const std::string musicUri =
        QUrl::fromLocalFile(QString::fromStdString(music.string())).toString(QUrl::FullyEncoded).toStdString();
    const std::string flacUri = musicUri + "/a%20b.flac";
    // Built with the same toString() as the recording callback uses, so both sides write the space
    // alike.
    const std::string flacOpened =
        "open " + QUrl::fromLocalFile(QString::fromStdString((music / "a b.flac").string())).toString().toStdString();
    // The second SetPosition goes to 183'000'000, exactly the track's length, so the end itself
    // counts as inside the track. The upper-case HTTPS address is expected back with its scheme in
    // lower case, the form QUrl gives it.
    const std::vector<CommandCase> cases = {
        {"player", "Play", {}, "play"},
        {"player", "Pause", {}, "pause"},
        {"player", "PlayPause", {}, "playPause"},
        {"player", "Stop", {}, "stop"},
        {"player", "Next", {}, "next"},
        {"player", "Previous", {}, "previous"},
        {"player", "Seek", {QVariant::fromValue<qlonglong>(-5'000'000)}, "seek -5000000"},
        {"player", "SetPosition", {trackPath, QVariant::fromValue<qlonglong>(60'000'000)}, "setPosition 60000000"},
        {"player", "SetPosition", {trackPath, QVariant::fromValue<qlonglong>(183'000'000)}, "setPosition 183000000"},
        {"player", "OpenUri", {QString::fromStdString(flacUri)}, flacOpened.c_str()},
        {"player", "OpenUri", {"http://radio.example/stream"}, "open http://radio.example/stream"},
        {"player", "OpenUri", {"HTTPS://radio.example/s?x=1"}, "open https://radio.example/s?x=1"},
        {"root", "Raise", {}, "raise"},
        {"root", "Quit", {}, "quit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::string(c.expected));
        calls.clear();
        const QDBusMessage reply = client->call(QLatin1String(c.interface) == QLatin1String("root")
                                                    ? MprisService::rootInterface
                                                    : MprisService::playerInterface,
                                                QLatin1String(c.method), c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The full vector is compared, so a callback run twice, or a second one run as well, fails
        // the case.
        EXPECT_EQ(calls, std::vector<std::string>({c.expected}));
    }
}

// A refusal takes one of two forms, told apart by `errorReply`: an error message for a missing
// capability or a URI that is not admitted, and a normal reply for a SetPosition that is simply
// ignored. Neither may touch `calls`.
TEST_F(MprisServiceTest, RefusedCommandsReachNoCallback)
{
    service->setMetadata(track());
    const QVariant trackPath = QVariant::fromValue(QDBusObjectPath("/org/kavio/Kavio/track/7"));
    const QVariant otherTrack = QVariant::fromValue(QDBusObjectPath("/org/kavio/Kavio/track/6"));
    struct Case {
        MprisCapabilities capabilities;
        const char* method;
        QVariantList arguments;
        bool errorReply;
    };
    const MprisCapabilities none{};
    // Both ends of the position range are tried one step outside: -1, and 183'000'001 for a track
    // of 183'000'000 microseconds. The file URIs fail without any file being needed.
    const std::vector<Case> cases = {
        {none, "Play", {}, true},
        {none, "Pause", {}, true},
        {none, "PlayPause", {}, true},
        {none, "Next", {}, true},
        {none, "Previous", {}, true},
        {none, "Seek", {QVariant::fromValue<qlonglong>(1)}, true},
        {none, "SetPosition", {trackPath, QVariant::fromValue<qlonglong>(1)}, true},
        // A stale track or a position outside the track is ignored quietly.
        {everything(), "SetPosition", {otherTrack, QVariant::fromValue<qlonglong>(1)}, false},
        {everything(), "SetPosition", {trackPath, QVariant::fromValue<qlonglong>(-1)}, false},
        {everything(), "SetPosition", {trackPath, QVariant::fromValue<qlonglong>(183'000'001)}, false},
        {everything(), "OpenUri", {"ftp://files.example/a.mp3"}, true},
        {everything(), "OpenUri", {"smb://host/share/a.mp3"}, true},
        {everything(), "OpenUri", {"/music/a.mp3"}, true},
        {everything(), "OpenUri", {"http:///no-host"}, true},
        {everything(), "OpenUri", {"file:relative.mp3"}, true},
        {everything(), "OpenUri", {""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " +
                     (c.arguments.isEmpty() ? std::string() : c.arguments.last().toString().toStdString()));
        // Set again for each case, because the service keeps the flags of the case before.
        service->setCapabilities(c.capabilities);
        calls.clear();
        const QDBusMessage reply = client->call(MprisService::playerInterface, QLatin1String(c.method), c.arguments);
        EXPECT_EQ(reply.type(), c.errorReply ? QDBusMessage::ErrorMessage : QDBusMessage::ReplyMessage);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(calls.empty()) << calls.front();
    }
}

TEST_F(MprisServiceTest, VolumeWritesReachTheCallbackNeverBelowZero)
{
    struct Case {
        double written;
        const char* expected;
    };
    for (const Case& c : {Case{0.75, "volume 0.750000"}, Case{-0.5, "volume 0.000000"}, Case{1.5, "volume 1.500000"}}) {
        calls.clear();
        const QDBusMessage reply = client->set(MprisService::playerInterface, QStringLiteral("Volume"), c.written);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(calls, std::vector<std::string>({c.expected}));
    }
}

TEST_F(MprisServiceTest, ASecondPlayerTakesAnInstanceName)
{
    // A bus name belongs to a connection, so the second player needs its own to compete with the
    // one from SetUp(), which already holds the default name.
    QDBusConnection other = QDBusConnection::connectToBus(PrivateBus::instance().address,
                                                          QStringLiteral("mpris-other"));
    MprisService second(other);
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(second.serviceName().startsWith(MprisService::defaultServiceName + ".instance"));
    EXPECT_TRUE(clientBus.interface()->isServiceRegistered(second.serviceName()).value());
}

TEST(MprisServiceWithoutBus, StartFailsAndTheStateStillWorks)
{
    // Has to exist before start(), whose error message it is meant to catch.
    LogCapture capture;
    MprisService service(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-bus"));
    EXPECT_FALSE(service.start());
    EXPECT_TRUE(capture.containsError("Can't show Now Playing"));
    // The status is kept without a bus, so the player can go on setting state after start() has
    // failed.
    service.setPlaybackStatus(MprisPlaybackStatus::Playing);
    EXPECT_EQ(service.playbackStatus(), MprisPlaybackStatus::Playing);
}

TEST(MprisMetadataMap, CarriesArtistsAlbumAndUrlWithTheirBusTypes)
{
    MprisMetadata m;
    m.trackId = QStringLiteral("/org/kavio/Kavio/track/1");
    m.title = QStringLiteral("Song");
    m.artists = {QStringLiteral("One"), QStringLiteral("Two")};
    m.album = QStringLiteral("Record");
    // The space and the '#' must be escaped. Left bare, "#1.flac" would be read as a URL fragment
    // and lost from the path.
    m.url = QUrl::fromLocalFile(QStringLiteral("/music/a b#1.flac"));
    const QVariantMap map = MprisService::metadataMap(m);
    EXPECT_EQ(map.value("xesam:artist").metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(map.value("xesam:artist").toStringList(), QStringList({"One", "Two"}));
    EXPECT_EQ(map.value("xesam:album").toString(), "Record");
    EXPECT_EQ(map.value("xesam:url").toString(), "file:///music/a%20b%231.flac");
    // Fields not known are left out rather than sent empty.
    MprisMetadata bare;
    bare.trackId = m.trackId;
    const QVariantMap none = MprisService::metadataMap(bare);
    for (const char* key : {"xesam:artist", "xesam:album", "xesam:url", "xesam:title"})
        EXPECT_FALSE(none.contains(key)) << key;
}

// Tries admitsUri() on real files, because a name alone does not decide: the file must exist, be
// of a kind the player opens and be more than a pipe with a fitting name. Each refusal must also
// give its reason in `why`.
TEST(MprisUris, OnlyWhatThePlayerPlaysIsAdmitted)
{
    const std::filesystem::path dir = makeTempDir("uris");
    std::ofstream(dir / "song.mp3") << "ID3";
    std::ofstream(dir / "list.pls") << "[playlist]\n";
    std::ofstream(dir / "sheet.cue") << "FILE \"a.wav\" WAVE\n";
    std::ofstream(dir / "notes.txt") << "hello";
    std::ofstream(dir / "skin.wsz") << "PK";
    {
        // The inner block closes the stream, so the bytes are on disk before admitsUri() reads
        // them.
        std::ofstream flac(dir / "no-extension", std::ios::binary);
        flac << "fLaC" << std::string(60, '\0');
    }
    // A pipe with an audio extension must be refused, since opening one for reading can block
    // until somebody writes to it.
    ASSERT_EQ(::mkfifo((dir / "pipe.flac").c_str(), 0600), 0);
    const auto file = [&](const char* name) {
        return QUrl::fromLocalFile(QString::fromStdString((dir / name).string()));
    };
    struct Case {
        QUrl uri;
        bool admitted;
    };
    const std::vector<Case> cases = {
        {file("song.mp3"), true},
        {file("list.pls"), true},
        {file("sheet.cue"), true},
        {file("no-extension"), true}, // known by its first bytes
        {QUrl::fromLocalFile(QString::fromStdString(dir.string())), true}, // a folder: walked by the player
        {QUrl("https://radio.example/live"), true},
        {file("notes.txt"), false},
        {file("skin.wsz"), false},
        {file("pipe.flac"), false},
        {file("missing.mp3"), false},
        {QUrl("file:///etc/shadow"), false},
        {QUrl("file://host/share/a.mp3"), false},
        {QUrl("http:///no-host"), false},
        {QUrl("ftp://host/a.mp3"), false},
    };
    // Types as the player hands them over: by their canonical names.
    const QStringList opened = {"audio/mpeg", "audio/flac", "audio/x-scpls", "application/x-cue"};
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(MprisService::admitsUri(c.uri, opened, &why), c.admitted)
            << c.uri.toString().toStdString() << ": " << why.toStdString();
        if (!c.admitted) {
            EXPECT_FALSE(why.isEmpty()) << c.uri.toString().toStdString();
        }
    }
}

} // namespace
} // namespace kavio::test

#include "MprisServiceTest.moc"
