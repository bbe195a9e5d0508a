// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLClipboardCodec.h"

#include <gtest/gtest.h>

#include <QMimeData>

namespace kavio {
namespace {

using Codec = MLClipboardCodec;

TEST(MLClipboardCodec, RoundTripKeepsOrderAndLeavesOutAbsentFields)
{
    // The three items differ in what they lack: the first has no url, the second has neither id
    // nor path, and the third has all three fields, with non-ASCII letters in its path and an id
    // of 9,000,000,000, which doesn't fit in 32 bits.
    Codec::Payload payload;
    payload.source = Codec::Source::playlist;
    payload.items = {{int64_t{7}, QStringLiteral("/music/b.mp3"), {}},
                     {std::nullopt, {}, QStringLiteral("https://radio.example/s")},
                     {int64_t{9'000'000'000}, QStringLiteral("/music/ä ö.flac"), QStringLiteral("file:///x")}};
    const QByteArray bytes = Codec::encode(payload);
    // Comparing the decoded payload can't show how an absent field was written, so the bytes are
    // searched too. The second item has neither id nor path and would give a null or an empty
    // string here if absent fields were spelled out.
    EXPECT_FALSE(bytes.contains("\"id\":null"));
    EXPECT_FALSE(bytes.contains("\"path\":\"\""));
    const auto decoded = Codec::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, payload);

    QMimeData mime;
    Codec::write(mime, payload);
    EXPECT_TRUE(mime.hasFormat(QStringLiteral("application/x-kavio-ml-items")));
    ASSERT_TRUE(Codec::read(mime));
    EXPECT_EQ(*Codec::read(mime), payload);
    EXPECT_FALSE(Codec::read(QMimeData()));
}

TEST(MLClipboardCodec, RefusesBadData)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"not json", "{source"},
        {"array", "[]"},
        {"no source", R"({"items":[]})"},
        {"unknown source", R"({"source":"albums","items":[]})"},
        {"source not a string", R"({"source":1,"items":[]})"},
        {"no items", R"({"source":"songs"})"},
        {"items not an array", R"({"source":"songs","items":{}})"},
        {"item not an object", R"({"source":"songs","items":["/a"]})"},
        {"id a float", R"({"source":"songs","items":[{"id":3.5}]})"},
        {"id a string", R"({"source":"songs","items":[{"id":"3"}]})"},
        {"id past 64 bits", R"({"source":"songs","items":[{"id":18446744073709551615}]})"},
        {"path a number", R"({"source":"songs","items":[{"path":3}]})"},
        {"url null", R"({"source":"radio","items":[{"url":null}]})"},
        {"bad utf-8", QByteArray("{\"source\":\"songs\",\"items\":[{\"path\":\"\xff\xfe\"}]}")},
    };
    for (const auto& c : cases) {
        QString error;
        // A refusal has two parts, an empty result and a filled error text. The case's name is
        // printed, since the bytes alone say little.
        EXPECT_FALSE(Codec::decode(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // The counterpart to the refusals: a negative id and an unknown key are both accepted.
    EXPECT_TRUE(Codec::decode(R"({"source":"radio","items":[{"id":-2,"url":"http://a/"}],"extra":1})"));
}

TEST(MLClipboardCodec, CapsTheItemCount)
{
    QByteArray bytes = R"({"source":"songs","items":[)";
    // The loop includes kMaxItems itself, so it writes kMaxItems + 1 empty objects, one past the
    // limit.
    for (int i = 0; i <= Codec::kMaxItems; ++i)
        bytes += i ? ",{}" : "{}";
    bytes += "]}";
    QString error;
    EXPECT_FALSE(Codec::decode(bytes, &error));
    EXPECT_EQ(error, QStringLiteral("too many items"));
}

TEST(MLClipboardCodec, DropPathsTakePathElseAcceptedUrl)
{
    Codec::Payload payload;
    payload.items = {{std::nullopt, QStringLiteral("/a.mp3"), QStringLiteral("http://ignored/")},
                     {std::nullopt, {}, QStringLiteral("http://radio/1")},
                     {std::nullopt, {}, QStringLiteral("HTTPS://radio/2")},
                     {std::nullopt, {}, QStringLiteral("file:///music/c.ogg")},
                     {std::nullopt, {}, QStringLiteral("ftp://host/x.mp3")},
                     {std::nullopt, {}, QStringLiteral("javascript:alert(1)")},
                     {std::nullopt, {}, QStringLiteral("/not/a/url")},
                     {int64_t{4}, {}, {}}};
    // Eight items give four paths in their old order. A path wins over a url, the scheme is
    // matched in either case but kept as written, and a file url becomes a local path. Other
    // schemes, plain text and a bare id give nothing.
    EXPECT_EQ(Codec::dropPaths(payload),
              (QStringList{QStringLiteral("/a.mp3"), QStringLiteral("http://radio/1"),
                           QStringLiteral("HTTPS://radio/2"), QStringLiteral("/music/c.ogg")}));
}

} // namespace
} // namespace kavio
