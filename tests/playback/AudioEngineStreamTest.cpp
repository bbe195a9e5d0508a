// SPDX-License-Identifier: GPL-3.0-or-later
// Internet streams from a local server: connecting, ICY titles and
// headers, stalls with the buffering timer, and failures.
#include "AudioEngineTestPeer.h"
#include "EngineFixture.h"

#include <QStringList>

namespace kavio::test {
namespace {

using ::testing::ElementsAre;

std::vector<uint8_t> mp3Audio(double seconds)
{
    return fileBytes(
        AudioFixtures::lavfi("net-" + std::to_string(static_cast<int>(seconds)) + ".mp3",
                             "sine=frequency=440:duration=" + std::to_string(seconds) + ":sample_rate=44100",
                             "-ac 2 -c:a libmp3lame -b:a 128k"));
}

// Collects what the metadata handler sees, on the callback thread.
struct MetaLog {
    std::mutex mutex;
    std::vector<AudioEngineMeta> values;
    AudioEngine* engine = nullptr;
    // The handler points at this object: a test that ends early (a failed
    // assertion) leaves its stream running, so the stream is freed first,
    // which waits for a callback that may be running the handler.
    ~MetaLog()
    {
        if (engine) {
            engine->setMetadataUpdatedHandler({});
            engine->stop();
        }
    }
    void attach(AudioEngine& e)
    {
        engine = &e;
        e.setMetadataUpdatedHandler([this, &e] {
            auto m = e.streamMeta();
            std::lock_guard lock(mutex);
            if (m)
                values.push_back(*m);
        });
    }
    QStringList titles()
    {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const auto& m : values)
            if (m.title && (out.isEmpty() || out.back() != *m.title))
                out << *m.title;
        return out;
    }
};

TEST_F(EngineTest, AnIcyStreamReportsItsTitlesAndHeaders)
{
    // The body stops after the blocks of Song 2, 3 and 4 until the test
    // has seen each title, so every title change is observed.
    // A short net buffer: the open's pre-buffering fits before the first stop.
    const ConfigScope buffer(KA_CONFIG_NET_BUFFER, 1000);
    std::vector<size_t> titleEnds;
    const auto body = StreamServer::icyBody(mp3Audio(12), 8192, 6, &titleEnds);
    ASSERT_GE(titleEnds.size(), 4u);
    StreamServer server([&](const std::string&) {
        StreamServer::Reply r;
        r.holds = {titleEnds[1], titleEnds[2], titleEnds[3]};
        r.head = "ICY 200 OK\r\nicy-name: Test Radio\r\nicy-genre: Jazz\r\nicy-metaint: 8192\r\n"
                 "Content-Type: audio/mpeg\r\nServer: KavioTest\r\n\r\n";
        r.body = body;
        return r;
    });
    AudioEngine& e = engine();
    MetaLog meta;
    meta.attach(e);
    const std::string url = server.url("/radio");
    e.openStream(QString::fromStdString(url));
    ASSERT_TRUE(e.hasStream());
    EXPECT_EQ(delegate().events().front(), "connecting " + url);
    ASSERT_FALSE(server.requests().empty());
    EXPECT_NE(server.requests().front().find("User-Agent: KAVIO\r\n"), std::string::npos);
    EXPECT_NE(server.requests().front().find("Icy-MetaData: 1"), std::string::npos);

    const auto headers = e.streamMeta();
    ASSERT_TRUE(headers.has_value());
    EXPECT_EQ(headers->radioName, QString("Test Radio"));
    EXPECT_EQ(headers->genre, QString("Jazz"));
    EXPECT_EQ(headers->contentType, QString("audio/mpeg"));
    EXPECT_EQ(headers->server, QString("KavioTest"));
    EXPECT_EQ(headers->streamUrl, std::nullopt);

    ASSERT_TRUE(KA_ChannelPlay(AudioEngineTestPeer::stream(e), false));
    for (const char* title : {"Song 2", "Song 3", "Song 4"}) {
        ASSERT_TRUE(waitUntil([&] { return meta.titles().contains(QString::fromLatin1(title)); })) << title;
        server.release();
    }
    ASSERT_TRUE(delegate().waitFor("ended", 1, std::chrono::seconds(30)));
    const QStringList titles = meta.titles();
    const qsizetype two = titles.indexOf("Song 2");
    ASSERT_GE(two, 0);
    EXPECT_EQ(titles.mid(two, 3), QStringList({"Song 2", "Song 3", "Song 4"}));
    EXPECT_TRUE(titles.startsWith("Song 1")) << titles.join(",").toStdString();
}

TEST_F(EngineTest, TitlesSentWhileTheStreamWasOpeningAreReadAtOnce)
{
    // The whole short body is taken in while the stream is being opened,
    // before any sync exists; nothing comes after it to fire one.
    std::vector<size_t> titleEnds;
    const auto body = StreamServer::icyBody(mp3Audio(3), 8192, 3, &titleEnds);
    ASSERT_FALSE(titleEnds.empty());
    const QString last = QStringLiteral("Song %1").arg(titleEnds.size());
    StreamServer server([&](const std::string&) {
        StreamServer::Reply r;
        r.head = "ICY 200 OK\r\nicy-metaint: 8192\r\nContent-Type: audio/mpeg\r\n\r\n";
        r.body = body;
        return r;
    });
    AudioEngine& e = engine();
    MetaLog meta;
    meta.attach(e);
    e.openStream(QString::fromStdString(server.url("/radio")));
    ASSERT_TRUE(e.hasStream());
    EXPECT_TRUE(waitUntil([&] { return !meta.titles().isEmpty() && meta.titles().back() == last; }))
        << meta.titles().join(",").toStdString();
    const auto now = e.streamMeta();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->title, last);
}

TEST_F(EngineTest, AStallStartsTheBufferingTimerWhichStopsOnceBufferingIsDone)
{
    // The output runs unpaced, faster than any connection: with a buffer
    // smaller than what comes before the hold it would also stall (and
    // resume) early whenever the connection lags. So the buffer holds the
    // whole stream and playback starts once everything before the hold is
    // decoded: the hold is the one stall. The second after the hold is less
    // than the 2 s pre-buffer, so playback resumes only at the end of the
    // download and doesn't stall again.
    const ConfigScope buffer(KA_CONFIG_NET_BUFFER, 8000);
    const ConfigScope prebuffer(KA_CONFIG_NET_PREBUF, 25);
    const ConfigScope patient(KA_CONFIG_NET_TIMEOUT, 60000); // the hold never outlasts it
    const auto audio = mp3Audio(4);
    const size_t hold = 16000 * 3; // three seconds at 128 kbit/s, then nothing until released
    ASSERT_GT(audio.size(), hold);
    StreamServer server([&](const std::string&) {
        StreamServer::Reply r;
        r.head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
        r.body = audio;
        r.holds = {hold};
        return r;
    });
    AudioEngine& e = engine();
    MetaLog meta;
    meta.attach(e);
    e.openStream(QString::fromStdString(server.url("/live")));
    ASSERT_TRUE(waitUntil([&] {
        const KA_HSTREAM h = AudioEngineTestPeer::stream(e);
        const uint64_t downloaded = KA_StreamGetFilePosition(h, KA_FILEPOS_DOWNLOAD);
        return downloaded == hold && KA_StreamGetFilePosition(h, KA_FILEPOS_CURRENT) == downloaded;
    }));
    ASSERT_TRUE(KA_ChannelPlay(AudioEngineTestPeer::stream(e), false));

    ASSERT_TRUE(waitUntil([&] { return e.bufferingTimerCount() > 0; }));
    const State stalled = e.playbackState();
    ASSERT_EQ(stalled.kind, State::Kind::stalled);
    EXPECT_GE(stalled.percent, 0);
    EXPECT_LE(stalled.percent, 100);
    const size_t before = delegate().count("state");
    EXPECT_GE(before, 1u); // the stall itself
    // Every tick while stalled tells the delegate again.
    ASSERT_TRUE(waitUntil([&] { return delegate().count("state") >= before + 2; }));

    server.release();
    ASSERT_TRUE(waitUntil([&] { return e.bufferingTimerCount() == 0; }));
    EXPECT_NE(e.playbackState().kind, State::Kind::stalled);
    ASSERT_TRUE(delegate().waitFor("ended", 1, std::chrono::seconds(30)));
    {
        std::lock_guard lock(meta.mutex);
        EXPECT_GE(meta.values.size(), 2u); // the stall and the resume ran the handler
    }
}

// A server that sends the start of a stream and then nothing while holding
// the connection open. Stopping within the first 8 KB, the stream doesn't
// open: the decoder's data ended at the opening deadline. Stopping later,
// it plays what came, and once nothing came for the time-out it ends and
// the delegate hears why just before the end, in the words of a stream that
// couldn't be opened in time.
TEST_F(EngineTest, AStreamThatStopsSendingFailsOrEndsAfterTheTimeOut)
{
    const ConfigScope timeout(KA_CONFIG_NET_TIMEOUT, 3000);
    const ConfigScope buffer(KA_CONFIG_NET_BUFFER, 8000);
    const ConfigScope prebuffer(KA_CONFIG_NET_PREBUF, 25); // 2 s
    const auto audio = mp3Audio(4);
    const std::string reason = AudioEngineError::descriptionOf(KA_ERROR_TIMEOUT).toStdString();
    struct Case {
        const char* name;
        size_t sent;
        bool opens;
    };
    const Case cases[] = {
        {"after 8 KB", 8192, false}, {"after three seconds", 16000 * 3, true}, // 128 kbit/s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(audio.size(), c.sent);
        // Held at `sent` for good: never released.
        StreamServer server([&](const std::string&) { return StreamServer::mpegReply(audio, {c.sent}); });
        AudioEngine& e = engine();
        RecordingDelegate recorder(&e);
        e.setDelegate(&recorder);
        const std::string url = server.url("/stalls");
        LogCapture log;
        if (!c.opens) {
            try {
                e.openStream(QString::fromStdString(url));
                FAIL() << "a stream that stopped sending while opening was opened";
            } catch (const AudioEngineError& error) {
                EXPECT_EQ(error.code(), KA_ERROR_TIMEOUT);
                EXPECT_EQ(error.localizedDescription().toStdString(), reason);
            }
            EXPECT_FALSE(e.hasStream());
            EXPECT_TRUE(log.containsError("stopped sending while it was being opened"));
            e.setDelegate(&delegate());
            continue;
        }
        e.openStream(QString::fromStdString(url));
        ASSERT_TRUE(e.hasStream());
        e.play();
        ASSERT_TRUE(recorder.waitFor("ended", 1, std::chrono::seconds(30)));
        const std::vector<std::string> events = recorder.events();
        const auto told = std::find(events.begin(), events.end(), "broke off: " + reason);
        ASSERT_NE(told, events.end()) << ::testing::PrintToString(events);
        EXPECT_EQ(told + 1, std::find(events.begin(), events.end(), "ended")) << ::testing::PrintToString(events);
        EXPECT_EQ(std::count(events.begin(), events.end(), "broke off: " + reason), 1);
        EXPECT_FALSE(e.hasStream());
        EXPECT_TRUE(log.containsError("stopped sending: nothing came for 3000 ms"));
        e.setDelegate(&delegate());
    }
}

TEST_F(EngineTest, AStreamThatCantBeReachedThrowsAfterShowingTheConnection)
{
    StreamServer server([](const std::string&) {
        StreamServer::Reply r;
        r.head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        return r;
    });
    AudioEngine& e = engine();
    const std::string url = server.url("/missing");
    LogCapture log;
    try {
        e.openStream(QString::fromStdString(url));
        FAIL() << "a 404 was opened";
    } catch (const AudioEngineError& error) {
        EXPECT_EQ(error.code(), KA_ERROR_FILEOPEN);
    }
    EXPECT_THAT(delegate().events(), ElementsAre("connecting " + url));
    EXPECT_TRUE(log.containsError("Code:2, Can't open audio stream"));
    EXPECT_FALSE(e.hasStream());
}

} // namespace
} // namespace kavio::test
