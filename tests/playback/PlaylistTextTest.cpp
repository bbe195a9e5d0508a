// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistText.h"

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

TEST(PlaylistTextDecoding, EachLineIsUtf8OrElseWindows1252)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        int windows1252Lines;
        int droppedLines;
    };
    const QByteArray longLine(PlaylistText::kMaxLineBytes + 1, 'x');
    const QByteArray longestLine(PlaylistText::kMaxLineBytes, 'y');
    const Case cases[] = {
        {"empty", "", "", 0, 0},
        {"utf-8", "/m\xC3\xBAsica/\xC3\xB1.mp3\n", QStringLiteral("/m\u00fasica/\u00f1.mp3\n"), 0, 0},
        {"mark skipped once",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         QStringLiteral("\ufeffa"), 0, 0},
        {"one windows-1252 line among utf-8 ones", "\xC3\xA9\r\nCaf\xE9 \x80\x99\r\n\xC3\xA9",
         QStringLiteral("\u00e9\r\nCaf\u00e9 \u20ac\u2122\r\n\u00e9"), 1, 0},
        {"undefined windows-1252 bytes", "\x81\x8D\x8F\x90\x9D", QStringLiteral("\ufffd\ufffd\ufffd\ufffd\ufffd"), 1,
         0},
        {"a truncated sequence", "ok\n\xC3", QStringLiteral("ok\n\u00c3"), 1, 0},
        {"an encoded surrogate", "\xED\xA0\x80", QStringLiteral("\u00ed\u00a0\u20ac"), 1, 0},
        {"unicode line breaks stay",
         "a\xE2\x80\xA8"
         "b\xC2\x85"
         "c",
         QStringLiteral("a\u2028b\u0085c"), 0, 0},
        {"every break byte kept",
         "a\x0B"
         "b\x0C"
         "c\rd",
         QStringLiteral("a\u000bb\u000cc\rd"), 0, 0},
        {"an overlong line is left out", "a\n" + longLine + "\nb", QStringLiteral("a\n\nb"), 0, 1},
        {"the longest line is kept", longestLine, QString::fromLatin1(longestLine), 0, 0},
    };
    for (const Case& c : cases) {
        const PlaylistText::DecodedText decoded = PlaylistText::decodeText(c.bytes);
        EXPECT_EQ(decoded.text, c.text) << c.name;
        EXPECT_EQ(decoded.windows1252Lines, c.windows1252Lines) << c.name;
        EXPECT_EQ(decoded.droppedLines, c.droppedLines) << c.name;
        EXPECT_EQ(PlaylistText::decodingNotice(decoded).isEmpty(), c.windows1252Lines + c.droppedLines == 0) << c.name;
        // Valid UTF-8 decodes as the strict decoder has it.
        if (c.windows1252Lines == 0 && c.droppedLines == 0) {
            EXPECT_EQ(PlaylistText::decodeUtf8(c.bytes), std::optional<QString>(c.text)) << c.name;
        }
    }
}

} // namespace
} // namespace kavio::test
