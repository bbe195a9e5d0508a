// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistDownloader.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistManager.h"

#include "LocalHttpServer.h"
#include "PlaylistTestUtil.h"
#include "support/TestEnvironment.h"

#include <chrono>

namespace kavio::test {
namespace {

class RemoteM3U : public ::testing::Test {
protected:
    RemoteM3U()
    {
        server.route("/radio/list.m3u", LocalHttpServer::ok("#EXTM3U\n#EXTINF:-1,Station\nhttp://stream.example/live\n"
                                                            "#EXTINF:200,Relative\nsongs/one.mp3\n"
                                                            "/abs.mp3\nfile:///etc/passwd\n"));
        server.route("/moved.m3u", {"HTTP/1.1 302 Found\r\nLocation: /radio/list.m3u\r\nContent-Length: 0", ""});
        server.route("/to-file.m3u", {"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0", ""});
        server.route("/latin1.m3u", LocalHttpServer::ok("#EXTINF:1,Caf\xE9\nhttp://s.example/x\n"));
        server.route("/huge.m3u", LocalHttpServer::ok(QByteArray(PlaylistDownloader::maxBytes + 1, '#')));
        server.route("/huge-unsized.m3u", {"HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl",
                                           QByteArray(2 * PlaylistDownloader::maxBytes, '#')});
        server.route("/slow.m3u", {"", "", true});
    }

    QString url(const std::string& path) { return QString::fromStdString(server.url(path)); }

    LocalHttpServer server;
    PlaylistM3U format;
};

TEST_F(RemoteM3U, DownloadedEntriesAreAbsoluteHttpAddresses)
{
    LogCapture log;
    const QString base = url("/radio/");
    const std::vector<Expected> expected = {{"http://stream.example/live", "http://stream.example/live"},
                                            {base + "songs/one.mp3", "Relative", {}, 200},
                                            {url("/abs.mp3")}};
    expectItems(format.read(url("/radio/list.m3u")), expected);
    // An http redirect is followed.
    expectItems(format.read(url("/moved.m3u")), expected);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(RemoteM3U, FailuresGiveAnEmptyListAndTheReadingMessage)
{
    for (const char* path : {"/missing.m3u", "/to-file.m3u", "/huge.m3u", "/huge-unsized.m3u"}) {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_TRUE(format.read(url(path)).empty());
        EXPECT_TRUE(log.containsError("Error reading M3U: "));
    }
}

TEST_F(RemoteM3U, ALineThatIsNotUtf8IsReadAsWindows1252)
{
    LogCapture log;
    expectItems(format.read(url("/latin1.m3u")), {{"http://s.example/x", "http://s.example/x"}});
    EXPECT_TRUE(log.contains("1 lines that are not UTF-8 were read as Windows-1252"));
    EXPECT_FALSE(log.containsError("Error reading M3U"));
}

TEST_F(RemoteM3U, ErrorTextNeverHoldsCredentialsOrQuery)
{
    LogCapture log;
    const std::string port = url("/").section(u':', 2).section(u'/', 0, 0).toStdString();
    EXPECT_TRUE(
        format.read(QString::fromStdString("http://user:secret@127.0.0.1:" + port + "/missing.m3u?token=abc")).empty());
    ASSERT_FALSE(log.entries().empty());
    for (const auto& e : log.entries()) {
        EXPECT_EQ(e.message.find("secret"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("token"), std::string::npos) << e.message;
    }
}

TEST_F(RemoteM3U, SlowServerTimesOut)
{
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(format.read(url("/slow.m3u")).empty());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, PlaylistDownloader::timeout - std::chrono::milliseconds(200));
    EXPECT_LT(elapsed, PlaylistDownloader::timeout + std::chrono::seconds(5));
    EXPECT_TRUE(log.containsError("Error reading M3U: "));
}

TEST_F(RemoteM3U, TheQueueAddsADownloadedPlaylistAndAPlsAddressAsStream)
{
    PlaylistManager queue;
    queue.setSupportedExtensions({"mp3"});
    queue.add({url("/radio/list.m3u"), url("/radio/tune.pls"), url("/missing.m3u")});
    QStringList paths;
    for (const auto& item : queue.queue().sync([&] { return queue.snapshot(); }))
        paths << item.path;
    EXPECT_EQ(paths, QStringList({"http://stream.example/live", url("/radio/songs/one.mp3"), url("/abs.mp3"),
                                  url("/radio/tune.pls")}));
}

} // namespace
} // namespace kavio::test
