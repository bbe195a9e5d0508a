// SPDX-License-Identifier: GPL-3.0-or-later
#include "RadioTestServer.h"

#include "medialibrary/MLRadioDecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace kavio {
namespace {

using nlohmann::json;
using test::stationJson;

// Feeds JSON bodies to the static functions of MLRadioDecoder and checks that they become models
// or an error text. Each decoding call returns a result with an optional value and an error
// string, so the tests assert the value before they dereference it and print the error when that
// fails. Station bodies start from stationJson, are altered as JSON and pass through bytes() to
// become the raw form the decoder reads. Nothing is shared between the tests, so they can run in
// any order.
QByteArray bytes(const json& value) { return QByteArray::fromStdString(value.dump()); }

TEST(MLRadioDecoder, DecodesCountriesAndIgnoresUnknownKeys)
{
    const auto decoded = MLRadioDecoder::countries(
        R"([{"name":"Austria","iso_3166_1":"AT","stationcount":412,"extra":[1,2]},
            {"name":"","iso_3166_1":"","stationcount":-3}])");
    ASSERT_TRUE(decoded.value) << decoded.error;
    ASSERT_EQ(decoded.value->size(), 2u);
    // Keys beyond the three expected ones, such as "extra", do not disturb the decoding.
    EXPECT_EQ(decoded.value->at(0), (MLRadioCountryModel{"Austria", "AT", 412}));
    // Empty texts and a negative count come through unchanged: the decoder checks the kind of a
    // value here, not whether it is plausible.
    EXPECT_EQ(decoded.value->at(1), (MLRadioCountryModel{"", "", -3}));
}

TEST(MLRadioDecoder, DecodesEveryStationField)
{
    json station = stationJson(7);
    // Upper-case digits go in, and the lower-case text expected below shows that the UUID is held
    // as a value and not as the text received.
    station["stationuuid"] = "9617A958-0601-11E8-AE97-52543BE04C07";
    // The largest signed 64-bit number must survive exactly; a detour through a double would round
    // it to 9223372036854775808.
    station["votes"] = 9223372036854775807LL;
    station["name"] = "Caf\u00e9 <b>FM</b>";
    const auto decoded = MLRadioDecoder::stations(bytes(json::array({station})));
    ASSERT_TRUE(decoded.value) << decoded.error;
    ASSERT_EQ(decoded.value->size(), 1u);
    const MLRadioStationModel& s = decoded.value->front();
    EXPECT_EQ(s.stationuuid.toString(QUuid::WithoutBraces), "9617a958-0601-11e8-ae97-52543be04c07");
    EXPECT_EQ(s.name, QString::fromUtf8("Caf\u00e9 <b>FM</b>"));
    EXPECT_EQ(s.url, "http://stream7.example.org/live");
    EXPECT_EQ(s.homepage, "https://station7.example.org/");
    EXPECT_EQ(s.country, "Austria");
    EXPECT_EQ(s.language, "german");
    EXPECT_EQ(s.votes, 9223372036854775807LL);
    EXPECT_EQ(s.codec, "MP3");
    EXPECT_EQ(s.bitrate, 128);
}

TEST(MLRadioDecoder, OneBadStationFailsTheWholeArray)
{
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
        const char* errorPart;
    };
    // Each case breaks one field of an otherwise good station. The integer beyond 64 bits is one
    // more than the largest vote count accepted above, and the UUID cases show that one spelling
    // is taken: 8-4-4-4-12 hex digits with dashes and no braces.
    const std::vector<Case> cases = {
        {"missing key", [](json& s) { s.erase("codec"); }, "codec"},
        {"null homepage", [](json& s) { s["homepage"] = nullptr; }, "homepage"},
        {"number for a string", [](json& s) { s["name"] = 5; }, "name"},
        {"string for a number", [](json& s) { s["votes"] = "5"; }, "votes"},
        {"fraction for an integer", [](json& s) { s["bitrate"] = 12.5; }, "bitrate"},
        {"Bool for an integer", [](json& s) { s["bitrate"] = true; }, "bitrate"},
        {"integer beyond 64 bits", [](json& s) { s["votes"] = 9223372036854775808ULL; }, "votes"},
        {"UUID without dashes", [](json& s) { s["stationuuid"] = "9617a958060111e8ae9752543be04c01"; }, "stationuuid"},
        {"UUID in braces", [](json& s) { s["stationuuid"] = "{9617a958-0601-11e8-ae97-52543be04c01}"; }, "stationuuid"},
        {"UUID with a non-hex digit", [](json& s) { s["stationuuid"] = "9617a958-0601-11e8-ae97-52543be04c0g"; },
         "stationuuid"},
        {"UUID too short", [](json& s) { s["stationuuid"] = "9617a958-0601-11e8-ae97-52543be04c0"; }, "stationuuid"},
        {"UUID dashes moved", [](json& s) { s["stationuuid"] = "9617a9580-601-11e8-ae97-52543be04c01"; },
         "stationuuid"},
        {"UUID as a number", [](json& s) { s["stationuuid"] = 1; }, "stationuuid"},
        {"station not an object", [](json& s) { s = json::array(); }, "object"},
    };
    for (const Case& c : cases) {
        json list = json::array({stationJson(1), stationJson(2), stationJson(3)});
        // The middle station of three is damaged, so the good ones around it must not rescue the
        // answer, and the error has to carry the zero-based index [1] beside the field.
        c.damage(list[1]);
        const auto decoded = MLRadioDecoder::stations(bytes(list));
        EXPECT_FALSE(decoded.value) << c.what;
        EXPECT_NE(decoded.error.find(c.errorPart), std::string::npos) << c.what << ": " << decoded.error;
        EXPECT_NE(decoded.error.find("[1]"), std::string::npos) << c.what << ": " << decoded.error;
    }
}

TEST(MLRadioDecoder, RefusesBodiesThatAreNotAnArrayOfRecords)
{
    // The list goes from no content, through JSON of the wrong shape, to a record without
    // stationcount, an array that is never closed and a text holding the byte 0xff, which is not
    // valid UTF-8.
    for (const char* body :
         {"", "   ", "<html>Bad gateway</html>", "{}", "null", "\"text\"", "[1]",
          "[{\"name\":\"A\",\"iso_3166_1\":\"AT\"}]", "[{\"name\":\"A\",\"iso_3166_1\":\"AT\",\"stationcount\":1}",
          "[{\"name\":\"A\xff\",\"iso_3166_1\":\"AT\",\"stationcount\":1}]"}) {
        const auto decoded = MLRadioDecoder::countries(QByteArray(body));
        EXPECT_FALSE(decoded.value) << body;
        EXPECT_FALSE(decoded.error.empty()) << body;
    }
    EXPECT_EQ(MLRadioDecoder::countries("").error, "the body is empty");
    // An empty array is a valid answer with no stations, unlike an empty body: the value is
    // present and its list has no entries.
    const auto empty = MLRadioDecoder::stations("[]");
    ASSERT_TRUE(empty.value);
    EXPECT_TRUE(empty.value->empty());
}

TEST(MLRadioDecoder, RefusesDeepNestingWithoutRecursion)
{
    // The brackets balance, so the text is well-formed JSON, and the error must name the depth. A
    // parser that called itself once per level could run out of stack on 100000 levels.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const auto decoded = MLRadioDecoder::stations(deep);
    EXPECT_FALSE(decoded.value);
    EXPECT_NE(decoded.error.find("deeper"), std::string::npos) << decoded.error;
}

TEST(MLRadioDecoder, DecodesVoteAnswers)
{
    const auto ok = MLRadioDecoder::vote(R"({"ok":true,"message":"voted for station successfully","id":"x"})");
    ASSERT_TRUE(ok.value) << ok.error;
    EXPECT_EQ(*ok.value, (MLRadioVoteModel{true, "voted for station successfully"}));
    // A refused vote is a successful decoding: the value is there and its success flag is false.
    // Callers must look at both.
    const auto refused = MLRadioDecoder::vote(
        R"({"ok":false,"message":"you are voting for the same station too often"})");
    ASSERT_TRUE(refused.value);
    EXPECT_FALSE(refused.value->success);
    // Both keys are required and their types are strict: neither "true" nor 1 counts as a boolean,
    // and a null or absent message fails even when ok is true.
    for (const char* body : {R"({"message":"no ok"})", R"({"ok":"true","message":""})", R"({"ok":1,"message":""})",
                             R"({"ok":true})", R"({"ok":true,"message":null})", R"([{"ok":true,"message":""}])", ""}) {
        EXPECT_FALSE(MLRadioDecoder::vote(QByteArray(body)).value) << body;
    }
}

TEST(MLRadioDecoder, StreamUrlsAreHttpOrHttpsOnly)
{
    // The scheme is compared without regard to case, and a port, a query and a numeric host are
    // allowed.
    for (const char* url : {"http://a.example/live", "HTTPS://a.example:8443/x.mp3?x=1", "http://10.0.0.1/"})
        EXPECT_TRUE(MLRadioDecoder::isStreamUrl(url)) << url;
    for (const char* url : {"", "file:///etc/passwd", "/home/u/music.mp3", "ftp://a.example/x", "javascript:alert(1)",
                            "rtsp://a.example/x", "http:///nohost", "http://a b.example/", "smb://host/share"})
        EXPECT_FALSE(MLRadioDecoder::isStreamUrl(url)) << url;
}

TEST(MLRadioDecoder, SurvivesRandomDamage)
{
    const QByteArray valid = bytes(json::array({stationJson(1), stationJson(2)}));
    // The fixed seed gives the same damage in every run, so a failing round can be repeated.
    std::mt19937 random(18);
    int decodedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = valid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a size above zero, which is why an emptied array is refilled at
            // the end of every edit.
            const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(damaged.size()));
            switch (random() % 3) {
            case 0:
                damaged[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                // A length that reaches past the end is cut off by QByteArray, so removing 8 bytes
                // at the last position removes one.
                damaged.remove(at, 1 + static_cast<qsizetype>(random() % 8));
                break;
            default:
                // The literal holds nine characters that matter to JSON syntax, hence the
                // remainder by 9 for indexes 0 to 8.
                damaged.insert(at, "{[\"\\:,0.5"[random() % 9]);
                break;
            }
            if (damaged.isEmpty())
                damaged = "[";
        }
        const auto decoded = MLRadioDecoder::stations(damaged);
        // Exactly one of the two must be set: a value with an error text fails here, and so does
        // neither of them.
        EXPECT_NE(decoded.value.has_value(), !decoded.error.empty());
        if (decoded.value)
            ++decodedCount;
    }
    // Some edits leave valid stations, for example a changed letter in a name, so successes are
    // allowed; 3000 of them would mean the damage had no effect.
    EXPECT_LT(decodedCount, 3000);
}

} // namespace
} // namespace kavio
