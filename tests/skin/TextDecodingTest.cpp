// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Windows1251.h"

#include <gtest/gtest.h>

namespace kavio {

// Checks that bytes decode by the Windows-1251 table, one character per byte, and that regular
// expression searches return each match with its groups.
TEST(Windows1251, AsciiStaysAscii)
{
    EXPECT_EQ(Windows1251::decode("Normal=#00FF00\r\n"), QString("Normal=#00FF00\r\n"));
}

TEST(Windows1251, UpperHalfFollowsTheCodePage)
{
    struct Case {
        unsigned char byte;
        char16_t expected;
    };
    // 0x98 has no character in this code page and becomes U+FFFD.
    const Case cases[] = {
        {0x80, 0x0402}, {0x88, 0x20AC}, {0x98, 0xFFFD}, {0x99, 0x2122}, {0xA0, 0x00A0}, {0xA8, 0x0401},
        {0xB9, 0x2116}, {0xC0, 0x0410}, {0xDF, 0x042F}, {0xE0, 0x0430}, {0xFF, 0x044F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1251::decodeByte(c.byte), c.expected) << int(c.byte);
        // A lone byte has no terminating zero, so the view is given its length.
        const char byte = char(c.byte);
        EXPECT_EQ(Windows1251::decode(QByteArrayView(&byte, 1)), QString(QChar(c.expected)));
    }
}

// 0xD0 becomes U+0420 and 0x94 becomes U+201D.
TEST(Windows1251, Utf8BytesDecodeAsCodePageLetters)
{
    // "Д" in UTF-8 is D0 94: two code page characters, not one letter.
    EXPECT_EQ(Windows1251::decode("\xD0\x94"), QString::fromUtf8("\xD0\xA0\xE2\x80\x9D"));
}

} // namespace kavio

#include "skin/RegexMatches.h"

namespace kavio {

TEST(RegexMatches, WholeMatchThenGroupsInTextOrder)
{
    const QString pattern = "(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)";
    const auto one = RegexMatches::find("24,33 , 40 // colour 1", pattern);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (QStringList{"24,33 , 40", "24", "33", "40"}));

    const auto two = RegexMatches::find("1,2,3\n4,5,6", pattern);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1][0], "4,5,6");
    // A group that takes no part keeps its place as an empty string.
    EXPECT_EQ(RegexMatches::find("ab", "(x)?b"), (std::vector<QStringList>{{"b", ""}}));
    // A pattern that doesn't compile gives no matches instead of an error.
    EXPECT_TRUE(RegexMatches::find("anything", "(unclosed").empty());
}

} // namespace kavio
