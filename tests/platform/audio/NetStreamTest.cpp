// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioTestKit.h"
#include "support/TestEnvironment.h"

#include "platform/audio/net/CurlLibrary.h"
#include "platform/audio/KavioAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>

using namespace kavio;
using namespace kavio::test;

namespace {

std::filesystem::path streamMp3()
{
    return AudioFixtures::lavfi("stream.mp3", "sine=frequency=440:duration=8:sample_rate=44100",
                                "-c:a libmp3lame -b:a 128k");
}

std::vector<std::string> headerLines(KA_HSTREAM s, uint32_t tag)
{
    std::vector<std::string> out;
    const char* p = KA_ChannelGetTags(s, tag);
    while (p && *p) {
        out.emplace_back(p);
        p += std::strlen(p) + 1;
    }
    return out;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class NetStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        KA_SetConfig(KA_CONFIG_NET_TIMEOUT, 3000);
        KA_SetConfig(KA_CONFIG_NET_BUFFER, 1000);
        KA_SetConfig(KA_CONFIG_NET_PLAYLIST, 1);
        handPlaylistTypes();
    }
    AudioSession session;
    StreamServer server{streamMp3()};
};

} // namespace

TEST_F(NetStreams, OnlyAStreamLoadsTheNetworkLibrary)
{
    // Own process (each test runs alone): nothing has downloaded yet.
    ASSERT_FALSE(audio::CurlLibrary::loaded());
    ASSERT_FALSE(mapped("libcurl")) << "the test program must not link libcurl itself";
    // A file decoded: real frames, and still no network library.
    const KA_HSTREAM file = KA_StreamCreateFile(false, streamMp3().c_str(), 0, 0, KA_STREAM_DECODE | KA_SAMPLE_FLOAT);
    ASSERT_NE(file, 0u) << KA_ErrorGetCode();
    float frames[4096];
    const uint32_t got = KA_ChannelGetData(file, frames, sizeof frames | KA_DATA_FLOAT);
    EXPECT_EQ(got, sizeof frames);
    EXPECT_TRUE(KA_StreamFree(file));
    EXPECT_FALSE(audio::CurlLibrary::loaded());
    EXPECT_FALSE(mapped("libcurl"));
    const KA_HSTREAM s = KA_StreamCreateURL(server.url("/icy").c_str(), 0, KA_STREAM_BLOCK | KA_SAMPLE_FLOAT, nullptr,
                                            nullptr);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    EXPECT_TRUE(audio::CurlLibrary::loaded());
    EXPECT_TRUE(mapped("libcurl"));
    KA_CHANNELINFO info{};
    ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_MP3);
    EXPECT_TRUE(KA_StreamFree(s));
}

TEST_F(NetStreams, IcyStreamGivesHeadersAndChangingTitlesInOrder)
{
    ASSERT_GT(server.port(), 0);
    const KA_HSTREAM s = KA_StreamCreateURL(server.url("/icy").c_str(), 0,
                                            KA_STREAM_BLOCK | KA_STREAM_STATUS | KA_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    KA_CHANNELINFO info{};
    ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
    EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_MP3);
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_STREQ(info.filename, server.url("/icy").c_str());
    const auto lines = headerLines(s, KA_TAG_HTTP);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ICY 200 OK");
    EXPECT_TRUE(hasLine(lines, "icy-name: Radio Test"));
    EXPECT_TRUE(hasLine(lines, "x-agent: KAVIO"));
    EXPECT_TRUE(hasLine(lines, "x-icy-asked: 1"));
    EXPECT_TRUE(hasLine(lines, "icy-description: Caf\u00e9 \u2615 stream"));
    EXPECT_TRUE(hasLine(lines, "icy-br: 128")) << "lines after a multi-byte one are kept";
    EXPECT_EQ(headerLines(s, KA_TAG_ICY), lines);
    int songs = 0;
    for (const auto& l : lines)
        if (l.rfind("x-songs: ", 0) == 0)
            songs = std::stoi(l.substr(9));
    ASSERT_GT(songs, 2);
    float bitrate = 0;
    KA_ChannelGetAttribute(s, KA_ATTRIB_BITRATE, &bitrate);
    EXPECT_EQ(bitrate, 128.0f);
    EXPECT_EQ(KA_StreamGetFilePosition(s, KA_FILEPOS_SIZE), static_cast<uint64_t>(-1));
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_NOTAVAIL);
    EXPECT_EQ(KA_ChannelGetLength(s, KA_POS_BYTE), static_cast<uint64_t>(-1));
    EXPECT_FALSE(KA_ChannelSetPosition(s, 0, KA_POS_BYTE));

    SyncRecorder rec;
    std::vector<std::string> titles;
    std::mutex titlesMutex;
    rec.onEvent = [&](const SyncRecorder::Event& e) {
        if (e.type != KA_SYNC_META)
            return;
        const char* meta = KA_ChannelGetTags(e.channel, KA_TAG_META);
        std::lock_guard lock(titlesMutex);
        titles.emplace_back(meta ? meta : "");
    };
    rec.watch(s, KA_SYNC_META);
    rec.watch(s, KA_SYNC_END);
    rec.watch(s, KA_SYNC_STALL);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    // Titles read before the sync was set (while connecting, and by the
    // decoder running ahead) raise no callback; every later one does.
    EXPECT_LE(rec.count(KA_SYNC_META), static_cast<size_t>(songs));
    EXPECT_GE(rec.count(KA_SYNC_META) + 3, static_cast<size_t>(songs));
    std::lock_guard lock(titlesMutex);
    int last = 0;
    const std::regex title("StreamTitle='Song ([0-9]+)';StreamUrl='';");
    for (const auto& t : titles) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(t, m, title)) << t;
        const int n = std::stoi(m[1]);
        EXPECT_GE(n, last);
        last = n;
    }
    EXPECT_EQ(last, songs);
    EXPECT_NEAR(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 8.0, 0.2);
    // Every event came in order: END is the last one.
    EXPECT_EQ(rec.events().back().type, KA_SYNC_END);
    KA_StreamFree(s);
}

// icy-metaint 0 means no metadata; an interval the stream never reaches, or
// one wider than any read, is counted down across the reads: all play
// their whole audio.
TEST_F(NetStreams, IcyIntervalsOfZeroAndBeyondAnyReadPlay)
{
    struct Case {
        const char* path;
        bool titles; // a metadata block comes
    };
    for (const Case& c : {Case{"/metaint-0", false}, Case{"/metaint-huge", false}, Case{"/metaint-wide", true}}) {
        SCOPED_TRACE(c.path);
        const KA_HSTREAM s = KA_StreamCreateURL(server.url(c.path).c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr);
        ASSERT_NE(s, 0u) << KA_ErrorGetCode();
        SyncRecorder rec;
        rec.watch(s, KA_SYNC_END);
        ASSERT_TRUE(KA_ChannelPlay(s, false));
        ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
        EXPECT_NEAR(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 8.0, 0.2);
        const char* meta = KA_ChannelGetTags(s, KA_TAG_META);
        if (c.titles) {
            ASSERT_NE(meta, nullptr);
            EXPECT_TRUE(std::regex_match(meta, std::regex("StreamTitle='Song [0-9]+';StreamUrl='';"))) << meta;
        } else {
            EXPECT_EQ(meta, nullptr) << meta;
        }
        KA_StreamFree(s);
    }
}

TEST_F(NetStreams, HttpRepliesRedirectsAndPlaylists)
{
    struct Case {
        std::string path;
        std::string finalLine; // a header line of the reply that plays
    };
    const std::vector<Case> cases = {
        {"/http-icy", "icy-name: Radio Test"},  {"/redirect", "icy-name: Radio Test"},
        {"/list.m3u", "icy-name: Radio Test"},  {"/list.pls", "Content-Type: audio/mpeg"},
        {"/plain", "Content-Type: audio/mpeg"},
    };
    for (const auto& c : cases) {
        const KA_HSTREAM s = KA_StreamCreateURL(server.url(c.path).c_str(), 0, KA_STREAM_BLOCK | KA_SAMPLE_FLOAT,
                                                nullptr, nullptr);
        ASSERT_NE(s, 0u) << c.path << " code " << KA_ErrorGetCode();
        const auto lines = headerLines(s, KA_TAG_HTTP);
        EXPECT_TRUE(hasLine(lines, c.finalLine)) << c.path;
        EXPECT_EQ(lines[0].rfind("HTTP/", 0), 0u) << c.path;
        EXPECT_EQ(KA_ChannelGetTags(s, KA_TAG_ICY), nullptr) << c.path;
        KA_StreamFree(s);
    }
    // /plain says its size.
    const KA_HSTREAM p = KA_StreamCreateURL(server.url("/plain").c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(KA_StreamGetFilePosition(p, KA_FILEPOS_SIZE), std::filesystem::file_size(streamMp3()));
    EXPECT_LE(KA_StreamGetFilePosition(p, KA_FILEPOS_DOWNLOAD), std::filesystem::file_size(streamMp3()));
    EXPECT_LE(KA_StreamGetFilePosition(p, KA_FILEPOS_CONNECTED), 1u);
    KA_StreamFree(p);
}

TEST_F(NetStreams, RefusedAndFailingRequestsGiveClearCodes)
{
    KA_SetConfig(KA_CONFIG_NET_TIMEOUT, 700);
    test::LogCapture logs;
    struct Case {
        std::string url;
        int code;
    };
    const std::vector<Case> cases = {
        {server.url("/redirect-file"), KA_ERROR_PROTOCOL},
        {"file:///etc/passwd", KA_ERROR_PROTOCOL},
        {"ftp://127.0.0.1/x.mp3", KA_ERROR_PROTOCOL},
        {server.url("/loop"), KA_ERROR_FILEOPEN},
        {server.url("/missing"), KA_ERROR_FILEOPEN},
        {server.url("/nohttp.m3u"), KA_ERROR_FILEFORM},
        {server.url("/garbage-icy"), KA_ERROR_FILEFORM},
        {server.url("/bad-metaint"), KA_ERROR_FILEFORM},
        {server.url("/big-headers"), KA_ERROR_FILEOPEN},
        {server.url("/silent"), KA_ERROR_TIMEOUT},
        {"http://127.0.0.1:1/x.mp3", KA_ERROR_FILEOPEN},
        {"http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/missing?token=hidden", KA_ERROR_FILEOPEN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KA_StreamCreateURL(c.url.c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr), 0u) << c.url;
        EXPECT_EQ(KA_ErrorGetCode(), c.code) << c.url;
    }
    for (const auto& e : logs.entries()) {
        EXPECT_EQ(e.message.find("secret"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("hidden"), std::string::npos) << e.message;
    }
    // Without playlist support a playlist reply is not audio.
    KA_SetConfig(KA_CONFIG_NET_PLAYLIST, 0);
    EXPECT_EQ(KA_StreamCreateURL(server.url("/list.m3u").c_str(), 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_FILEFORM);
}

TEST_F(NetStreams, GarbageMetadataBlocksNeverBreakPlayback)
{
    const KA_HSTREAM s = KA_StreamCreateURL(server.url("/garbage-icy-mp3").c_str(), 0, KA_SAMPLE_FLOAT, nullptr,
                                            nullptr);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_END);
    rec.watch(s, KA_SYNC_META);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    EXPECT_GT(rec.count(KA_SYNC_META), 0u);
    EXPECT_NEAR(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 8.0, 0.2);
    KA_StreamFree(s);
}

TEST_F(NetStreams, StallsWhenTheBufferRunsDryAndResumesOnRefill)
{
    KA_SetConfig(KA_CONFIG_NET_TIMEOUT, 60000); // the stall never outlasts it
    const KA_HSTREAM s = KA_StreamCreateURL(server.url("/throttle").c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    SyncRecorder rec;
    struct Seen {
        uint32_t data;
        uint64_t downloaded;
        uint32_t state;
        uint64_t buffering;
    };
    std::vector<Seen> stalls;
    std::mutex m;
    rec.onEvent = [&](const SyncRecorder::Event& e) {
        if (e.type != KA_SYNC_STALL)
            return;
        Seen seen{e.data, KA_StreamGetFilePosition(e.channel, KA_FILEPOS_DOWNLOAD), KA_ChannelIsActive(e.channel),
                  KA_StreamGetFilePosition(e.channel, KA_FILEPOS_BUFFERING)};
        std::lock_guard lock(m);
        stalls.push_back(seen);
    };
    rec.watch(s, KA_SYNC_STALL);
    rec.watch(s, KA_SYNC_END);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    // Wait for the stall once the first part is all in: only the server can end it.
    ASSERT_TRUE(rec.waitFor([&](const std::vector<SyncRecorder::Event>&) {
        std::lock_guard lock(m);
        return std::any_of(stalls.begin(), stalls.end(),
                           [](const Seen& x) { return x.data == 0 && x.downloaded == 32768; });
    }));
    {
        std::lock_guard lock(m);
        for (const auto& x : stalls)
            if (x.data == 0) {
                EXPECT_LE(x.buffering, 100u);
            }
    }
    const size_t resumesBefore = [&] {
        std::lock_guard lock(m);
        return static_cast<size_t>(
            std::count_if(stalls.begin(), stalls.end(), [](const Seen& x) { return x.data == 1; }));
    }();
    ASSERT_TRUE(server.get("/resume"));
    ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    std::lock_guard lock(m);
    const size_t resumes = static_cast<size_t>(
        std::count_if(stalls.begin(), stalls.end(), [](const Seen& x) { return x.data == 1; }));
    EXPECT_GT(resumes, resumesBefore);
    // Stalls and resumes alternate, starting with a stall.
    for (size_t i = 0; i < stalls.size(); ++i)
        EXPECT_EQ(stalls[i].data, i % 2) << i;
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
    KA_StreamFree(s);
}

// The server sends the first part and then nothing with the connection
// open: once nothing came for the time-out the download is given up, the
// channel plays what it has and ends, and its end says it broke off. A
// stream that ends on its own ends with 0.
TEST_F(NetStreams, AServerThatStopsSendingEndsTheStreamAfterTheTimeOut)
{
    struct Case {
        const char* path;
        uint32_t endData;
    };
    for (const Case c : {Case{"/throttle", KA_END_BROKEN_OFF}, Case{"/plain", 0u}}) {
        SCOPED_TRACE(c.path);
        KA_SetConfig(KA_CONFIG_NET_TIMEOUT, 1500);
        const KA_HSTREAM s = KA_StreamCreateURL(server.url(c.path).c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr);
        ASSERT_NE(s, 0u) << KA_ErrorGetCode();
        SyncRecorder rec;
        rec.watch(s, KA_SYNC_END);
        ASSERT_TRUE(KA_ChannelPlay(s, false));
        ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1, std::chrono::seconds(30)));
        const std::vector<SyncRecorder::Event> events = rec.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].data, c.endData);
        EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
        KA_StreamFree(s);
    }
}

TEST_F(NetStreams, FreeingAStreamMidDownloadReturnsPromptly)
{
    const KA_HSTREAM s = KA_StreamCreateURL(server.url("/throttle").c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(KA_ChannelPlay(s, false));
    EXPECT_TRUE(KA_StreamFree(s));
    EXPECT_EQ(KA_ChannelIsActive(s), KA_ACTIVE_STOPPED);
    EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_HANDLE);
}

TEST(NetStreamsTls, HttpsWithTheTestCaAndWithout)
{
    AudioSession session;
    KA_SetConfig(KA_CONFIG_NET_TIMEOUT, 3000);
    const auto certs = TestCertificates::make();
    StreamServer server(streamMp3(), certs.cert, certs.key);
    ASSERT_GT(server.port(), 0);
    {
        // A certificate no trusted authority signed: refused, and the log
        // says why in the words of the TLS library.
        test::LogCapture logs;
        EXPECT_EQ(KA_StreamCreateURL(server.url("/plain").c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr), 0u);
        EXPECT_EQ(KA_ErrorGetCode(), KA_ERROR_CERT);
        EXPECT_TRUE(logs.containsError("certificate")) << (logs.entries().empty() ? "" : logs.entries().back().message);
    }
    KA_SetConfigPtr(KA_CONFIG_NET_CAINFO, certs.ca.c_str());
    const KA_HSTREAM s = KA_StreamCreateURL(server.url("/icy").c_str(), 0, KA_SAMPLE_FLOAT, nullptr, nullptr);
    ASSERT_NE(s, 0u) << KA_ErrorGetCode();
    EXPECT_TRUE(hasLine(headerLines(s, KA_TAG_HTTP), "icy-name: Radio Test"));
    SyncRecorder rec;
    rec.watch(s, KA_SYNC_END);
    KA_ChannelPlay(s, false);
    EXPECT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
    KA_StreamFree(s);
    KA_SetConfigPtr(KA_CONFIG_NET_CAINFO, "");
}

TEST(NetStreamsOgg, AChainedOggStreamTellsTheTitleOfEachLinkAndPlaysThemAll)
{
    // Ogg radio carries no ICY blocks: each song is a new link of the chain
    // with its own comment header. Vorbis and Opus alike, decoded without FFmpeg.
    KA_SetConfig(KA_CONFIG_NET_TIMEOUT, 3000);
    KA_SetConfig(KA_CONFIG_NET_BUFFER, 1000);
    AudioSession session;
    struct Case {
        const char* ext;
        const char* codec;
        uint32_t rate;
    };
    for (const Case& c : {Case{"ogg", "-c:a libvorbis", 44100}, Case{"opus", "-c:a libopus", 48000}}) {
        SCOPED_TRACE(c.ext);
        std::vector<uint8_t> chain;
        for (int link = 1; link <= 3; ++link) {
            const std::string name = "link" + std::to_string(link);
            const auto part = AudioFixtures::lavfi(
                "chain-" + name + "." + c.ext,
                "sine=frequency=" + std::to_string(300 * link) + ":duration=1.5:sample_rate=" + std::to_string(c.rate),
                std::string(c.codec) + " -serial_offset " + std::to_string(link * 1000) +
                    " -metadata artist=Band -metadata title=Song" + std::to_string(link));
            const auto bytes = readFile(part);
            chain.insert(chain.end(), bytes.begin(), bytes.end());
        }
        StreamServer server(writeFile(std::string("chain.") + c.ext, chain));
        ASSERT_GT(server.port(), 0);
        const KA_HSTREAM s = KA_StreamCreateURL(server.url("/plain").c_str(), 0,
                                                KA_STREAM_BLOCK | KA_STREAM_STATUS | KA_SAMPLE_FLOAT, nullptr, nullptr);
        ASSERT_NE(s, 0u) << KA_ErrorGetCode();
        KA_CHANNELINFO info{};
        ASSERT_TRUE(KA_ChannelGetInfo(s, &info));
        EXPECT_EQ(info.ctype, KA_CTYPE_STREAM_OGG);
        EXPECT_EQ(info.freq, c.rate);
        // The first link's title is there once the stream is open.
        const char* first = KA_ChannelGetTags(s, KA_TAG_META);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first, "StreamTitle='Band - Song1';");

        SyncRecorder rec;
        std::vector<std::string> titles;
        std::mutex titlesMutex;
        rec.onEvent = [&](const SyncRecorder::Event& e) {
            if (e.type != KA_SYNC_META)
                return;
            const char* meta = KA_ChannelGetTags(e.channel, KA_TAG_META);
            std::lock_guard lock(titlesMutex);
            titles.emplace_back(meta ? meta : "");
        };
        rec.watch(s, KA_SYNC_META);
        rec.watch(s, KA_SYNC_END);
        ASSERT_TRUE(KA_ChannelPlay(s, false));
        ASSERT_TRUE(rec.waitForCount(KA_SYNC_END, 1));
        {
            // One sync for each new link. The tag holds the latest title when
            // a callback reads it (the decoder runs ahead of what is heard, as
            // with ICY blocks), so each reads that link's title or a later one.
            std::lock_guard lock(titlesMutex);
            EXPECT_EQ(rec.count(KA_SYNC_META), 2u);
            ASSERT_EQ(titles.size(), 2u);
            EXPECT_TRUE(titles[0] == "StreamTitle='Band - Song2';" || titles[0] == "StreamTitle='Band - Song3';")
                << titles[0];
            EXPECT_EQ(titles[1], "StreamTitle='Band - Song3';");
        }
        // Every link played, to its end.
        EXPECT_NEAR(KA_ChannelBytes2Seconds(s, KA_ChannelGetPosition(s, KA_POS_BYTE)), 4.5, 0.1);
        KA_StreamFree(s);
    }
}
