// SPDX-License-Identifier: GPL-3.0-or-later
// Stream metadata from the ICY block and the response's header texts.
#include "playback/AudioEngineMeta.h"

#include <gtest/gtest.h>

namespace kavio {
namespace {

// Runs the metadata parsers of AudioEngineMeta on fixed texts, with no engine and no connection.
// streamTitle() reads an ICY block, headerTexts() splits raw header memory into a list,
// headerValue() looks up one name in such a list, and from() builds the whole value out of a block
// and a list. A lookup that finds nothing gives nullopt, one that finds an empty text gives an
// empty string, and the tests keep the two apart.
TEST(AudioEngineMetaTest, TheTitleIsTheShortestTextAfterStreamTitle)
{
    // A title ends at the first quote followed by a semicolon, so the quote inside It's doesn't
    // end it and a block without that pair has no title. With two titles in a block, matching up
    // to the last pair would give one';StreamTitle='two instead of one.
    const std::vector<std::pair<std::string, std::optional<QString>>> cases = {
        {"StreamTitle='A - B';StreamUrl='';", QString("A - B")},
        {"streamtitle='x';", QString("x")},
        {"STREAMTITLE='Loud';", QString("Loud")},
        {"StreamTitle='';", QString("")},
        {"StreamUrl='http://x/';", std::nullopt},
        {"StreamTitle='no end", std::nullopt},
        {"", std::nullopt},
        {"StreamTitle='It's';StreamUrl='a';", QString("It's")},
        {"StreamTitle='Caf\xc3\xa9 - \xe2\x99\xab';", QString::fromUtf8("Caf\xc3\xa9 - \xe2\x99\xab")},
        {"StreamTitle='one';StreamTitle='two';", QString("one")},
    };
    for (const auto& [block, title] : cases)
        EXPECT_EQ(AudioEngineMeta::streamTitle(block), title) << block;
}

TEST(AudioEngineMetaTest, AHeaderIsFoundOnlyWithItsExactNameColonAndBlank)
{
    // ICY-GENRE stands before icy-genre on purpose: a lookup that ignored case would return Upper
    // instead of Jazz.
    const QStringList headers = {"ICY 200 OK",      "icy-name:NoSpace",    "ICY-GENRE: Upper",
                                 "icy-genre: Jazz", "Server: Icecast 2.4", "icy-description: "};
    EXPECT_EQ(AudioEngineMeta::headerValue(headers, "icy-name"), std::nullopt);
    EXPECT_EQ(AudioEngineMeta::headerValue(headers, "icy-genre"), QString("Jazz"));
    EXPECT_EQ(AudioEngineMeta::headerValue(headers, "Server"), QString("Icecast 2.4"));
    EXPECT_EQ(AudioEngineMeta::headerValue(headers, "server"), std::nullopt);
    EXPECT_EQ(AudioEngineMeta::headerValue(headers, "icy-description"), QString(""));
    EXPECT_EQ(AudioEngineMeta::headerValue({}, "Server"), std::nullopt);
}

TEST(AudioEngineMetaTest, HeaderTextsAreCollectedUpToTheEmptyOne)
{
    // Multi-byte characters don't disturb the texts after them.
    const char texts[] = "HTTP/1.1 200 OK\0icy-name: Caf\xc3\xa9 \xe2\x99\xab\0icy-genre: Pop\0\0Hidden: x\0";
    const QStringList headers = AudioEngineMeta::headerTexts(texts);
    // The list is indexed below, so a wrong size has to end the test here. The fourth text is
    // empty and ends the list, which keeps Hidden out.
    ASSERT_EQ(headers.size(), 3);
    EXPECT_EQ(headers[1], QString::fromUtf8("icy-name: Caf\xc3\xa9 \xe2\x99\xab"));
    EXPECT_EQ(headers[2], QString("icy-genre: Pop"));
    EXPECT_TRUE(AudioEngineMeta::headerTexts(nullptr).isEmpty());
    EXPECT_TRUE(AudioEngineMeta::headerTexts("").isEmpty());
}

TEST(AudioEngineMetaTest, TheValueTakesEachFieldFromItsHeader)
{
    // The values all differ, so a field filled from the wrong header shows.
    const QStringList headers = {
        "ICY 200 OK",      "icy-name: Radio One", "icy-description: Talk",    "icy-logo: http://r/logo.png",
        "icy-genre: News", "Server: Shout",       "Content-Type: audio/mpeg", "icy-main-stream-url: http://r/live.mp3"};
    const AudioEngineMeta m = AudioEngineMeta::from(std::string("StreamTitle='A - B';"), headers);
    EXPECT_EQ(m.title, QString("A - B"));
    EXPECT_EQ(m.radioName, QString("Radio One"));
    EXPECT_EQ(m.description, QString("Talk"));
    EXPECT_EQ(m.logoUrl, QString("http://r/logo.png"));
    EXPECT_EQ(m.genre, QString("News"));
    EXPECT_EQ(m.server, QString("Shout"));
    EXPECT_EQ(m.contentType, QString("audio/mpeg"));
    EXPECT_EQ(m.streamUrl, QString("http://r/live.mp3"));
}

TEST(AudioEngineMetaTest, TheRadioNameFallsBackToTheStreamUrlsLastComponentThenToEmpty)
{
    const AudioEngineMeta fromUrl = AudioEngineMeta::from(std::nullopt, {"icy-main-stream-url: http://r/a/live.mp3"});
    EXPECT_EQ(fromUrl.radioName, QString("live.mp3"));
    EXPECT_EQ(fromUrl.streamUrl, QString("http://r/a/live.mp3"));
    EXPECT_EQ(fromUrl.title, std::nullopt);

    const AudioEngineMeta none = AudioEngineMeta::from(std::nullopt, {});
    EXPECT_EQ(none.radioName, QString(""));
    EXPECT_EQ(none.streamUrl, std::nullopt);
    EXPECT_EQ(none.server, std::nullopt);
    // A block that holds no StreamTitle leaves the title unset, just as having no block does.
    EXPECT_EQ(AudioEngineMeta::from(std::string("StreamUrl='';"), {}).title, std::nullopt);
}

} // namespace
} // namespace kavio
