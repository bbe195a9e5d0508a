// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/ffmpeg/DsfHeader.h"
#include "platform/audio/net/IcyParser.h"
#include "platform/audio/net/NetPlaylist.h"

#include "AudioTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

using kavio::audio::DsfHeader;
using kavio::audio::IcyParser;
using kavio::audio::NetPlaylist;
using kavio::KA_SetPlaylistTypes;
using kavio::test::handPlaylistTypes;

namespace {

// Builds a stream in ICY layout: metaint audio bytes, a length byte counting units of 16, then the
// metadata padded with zeros to that length. The audio byte at index i is i * 7 cut to eight bits,
// so a caller can recompute it and spot a lost or shifted byte. metaint must be above zero, since
// the modulo divides by it, and a metadata text may have at most 255 * 16 = 4080 bytes, or its
// length byte wraps.
std::vector<uint8_t> icyStream(int metaint, const std::vector<std::string>& metas, size_t audioBytes)
{
    std::vector<uint8_t> out;
    size_t written = 0, block = 0;
    while (written < audioBytes) {
        for (int i = 0; i < metaint && written < audioBytes; ++i, ++written)
            out.push_back(static_cast<uint8_t>(written * 7));
        // Audio that ran out inside an interval gets no metadata block: 450 bytes at metaint 100
        // give four blocks, then 50 bytes of audio.
        if (written % metaint != 0)
            break;
        const std::string m = block < metas.size() ? metas[block] : "";
        // Rounds up to whole units: a text of 33 bytes gives n = 3 and 15 zeros of padding, one of
        // 16 gives n = 1 and none, an empty one a lone zero byte.
        const size_t n = (m.size() + 15) / 16;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), m.begin(), m.end());
        out.insert(out.end(), n * 16 - m.size(), 0);
        ++block;
    }
    return out;
}

} // namespace

TEST(IcyParser, SeparatesAudioAndMetadataInAnyPieces)
{
    const std::vector<std::string> metas = {"StreamTitle='A - B';StreamUrl='';", "", "StreamTitle='C';", ""};
    const auto stream = icyStream(100, metas, 450);
    // The pieces cut the stream inside audio, at the length byte and inside metadata, so the
    // parser must carry its state from one feed to the next; 1000 hands over all 518 bytes at
    // once.
    for (size_t piece : {1u, 3u, 99u, 100u, 101u, 1000u}) {
        IcyParser parser(100);
        std::vector<uint8_t> audio;
        std::vector<std::string> blocks;
        for (size_t i = 0; i < stream.size(); i += piece)
            parser.feed(stream.data() + i, std::min(piece, stream.size() - i), audio, blocks);
        ASSERT_EQ(audio.size(), 450u) << piece;
        for (size_t i = 0; i < audio.size(); ++i)
            ASSERT_EQ(audio[i], static_cast<uint8_t>(i * 7)) << piece;
        // Empty blocks are not reported, and the padding is stripped from the others.
        EXPECT_EQ(blocks, (std::vector<std::string>{metas[0], metas[2]})) << piece;
    }
    // With an interval of 0 nothing is split off: length bytes and metadata come out as audio too.
    IcyParser none(0);
    std::vector<uint8_t> audio;
    std::vector<std::string> blocks;
    none.feed(stream.data(), stream.size(), audio, blocks);
    EXPECT_EQ(audio.size(), stream.size());
}

TEST(IcyParser, MetaIntValues)
{
    struct Case {
        std::string text;
        int64_t value;
    };
    // Blanks around the number are accepted, but a sign or trailing letters make the whole text
    // -1. The last value would fit in int64_t and is still refused, so the parser has a ceiling of
    // its own, above 99999999999.
    for (const Case& c : std::vector<Case>{{"", 0},
                                           {"8192", 8192},
                                           {" 16000 ", 16000},
                                           // 0: the stream sends no metadata
                                           {"0", 0},
                                           {"-5", -1},
                                           {"abc", -1},
                                           {"12x", -1},
                                           {"99999999999", 99999999999},
                                           {"2147483647", 2147483647},
                                           {"1048577", 1048577},
                                           {"1048576", 1048576},
                                           {"1234567890123456789", -1}})
        EXPECT_EQ(IcyParser::parseMetaInt(c.text), c.value) << c.text;
}

TEST(IcyParser, RandomBytesNeverOverrunBlocks)
{
    // The fixed seed makes each run feed the same bytes, so a failing round can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        const int metaint = 1 + static_cast<int>(rng() % 2000);
        std::vector<uint8_t> bytes(rng() % 20000);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
        IcyParser parser(metaint);
        std::vector<uint8_t> audio;
        std::vector<std::string> blocks;
        parser.feed(bytes.data(), bytes.size(), audio, blocks);
        ASSERT_LE(audio.size(), bytes.size());
        // 255 units of 16 is the most that one length byte can announce.
        for (const auto& b : blocks)
            ASSERT_LE(b.size(), 255u * 16);
    }
}

TEST(NetPlaylist, FirstHttpEntry)
{
    struct Case {
        std::string body;
        std::optional<std::string> entry;
    };
    // Entries with another scheme and plain paths are passed over until an http or https one
    // comes, its scheme matched in any case and returned as written. Outer blanks and the carriage
    // return go, inner blanks stay, and a bare scheme is no entry.
    const std::vector<Case> cases = {
        {"#EXTM3U\n#EXTINF:-1,Radio\nhttp://a.example/live\n", "http://a.example/live"},
        {"file:///etc/passwd\n/local.mp3\nrelative.mp3\r\nHTTPS://b.example/x\r\n", "HTTPS://b.example/x"},
        {"[playlist]\nNumberOfEntries=2\nFile1=ftp://x/y\nFile2=https://c.example/s\nTitle2=t\n",
         "https://c.example/s"},
        {"[playlist]\nFile1=file:///etc/passwd\n", std::nullopt},
        {"", std::nullopt},
        {"http://\n", std::nullopt},
        {"  http://d.example/a b  \n", "http://d.example/a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetPlaylist::firstHttpEntry(c.body), c.entry) << c.body;
}

TEST(NetPlaylist, RecognisesPlaylistReplies)
{
    struct Case {
        std::string type, url;
        bool playlist;
    };
    // A type decides without regard to case or parameters. The address's extension counts when the
    // type is empty or text/plain, after the query or fragment is cut off; audio/mpeg outweighs a
    // playlist extension.
    const std::vector<Case> cases{{"audio/x-mpegurl", "http://x/a", true},
                                  {"audio/x-scpls; charset=utf-8", "http://x/a", true},
                                  {"application/vnd.apple.mpegurl", "http://x/a", true},
                                  {"Audio/X-MpegURL", "http://x/a", true},
                                  {"text/plain", "http://x/list.pls?x=1", true},
                                  {"", "http://x/list.M3U", true},
                                  {"", "http://x/list.m3u8#top", true},
                                  {"audio/mpeg", "http://x/list.m3u", false},
                                  {"audio/mpeg", "http://x/stream", false},
                                  {"text/html", "http://x/page", false},
                                  {"", "http://x/list.m3u.mp3", false},
                                  {"", "http://x/apls", false}};
    handPlaylistTypes();
    for (const Case& c : cases)
        EXPECT_EQ(NetPlaylist::isPlaylist(c.type, c.url), c.playlist) << c.type << " " << c.url;

    // The library knows the types it is handed, and only those.
    KA_SetPlaylistTypes({"application/x-other"}, {"oth"});
    for (const Case& c : std::vector<Case>{{"application/x-other", "http://x/a", true},
                                           {"", "http://x/list.OTH", true},
                                           {"audio/x-mpegurl", "http://x/a", false},
                                           {"", "http://x/list.m3u", false}})
        EXPECT_EQ(NetPlaylist::isPlaylist(c.type, c.url), c.playlist) << c.type << " " << c.url;
    // The list is shared by the whole process, so the player's types are put back for later tests.
    // The checks above use EXPECT, which lets a failure still reach this line.
    handPlaylistTypes();
}

TEST(DsfHeader, SampleCountFromTheFmtChunk)
{
    std::vector<uint8_t> h(80, 0);
    std::memcpy(h.data(), "DSD ", 4);
    std::memcpy(h.data() + 28, "fmt ", 4);
    // The count is little-endian from offset 64: 0x40 + 0x1F * 256 = 64 + 7936 = 8000.
    h[64] = 0x40;
    h[65] = 0x1F; // 8000
    EXPECT_EQ(DsfHeader::samplesPerChannel(h.data(), h.size()), 8000);
    // The eight-byte count ends at offset 71, so 72 bytes are needed and 71 are one too few.
    EXPECT_EQ(DsfHeader::samplesPerChannel(h.data(), 71), -1);
    h[28] = 'x';
    EXPECT_EQ(DsfHeader::samplesPerChannel(h.data(), h.size()), -1);
}
