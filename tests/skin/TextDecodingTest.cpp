#include "skin/Windows1251.h"

#include <gtest/gtest.h>

namespace kavio {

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
    const Case cases[] = {
        {0x80, 0x0402}, {0x88, 0x20AC}, {0x98, 0xFFFD}, {0x99, 0x2122}, {0xA0, 0x00A0}, {0xA8, 0x0401},
        {0xB9, 0x2116}, {0xC0, 0x0410}, {0xDF, 0x042F}, {0xE0, 0x0430}, {0xFF, 0x044F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1251::decodeByte(c.byte), c.expected) << int(c.byte);
        const char byte = char(c.byte);
        EXPECT_EQ(Windows1251::decode(QByteArrayView(&byte, 1)), QString(QChar(c.expected)));
    }
}

TEST(Windows1251, Utf8BytesDecodeAsCodePageLetters)
{
    // "Д" in UTF-8 is D0 94: two code page characters, not one letter.
    EXPECT_EQ(Windows1251::decode("\xD0\x94"), QString::fromUtf8("\xD0\xA0\xE2\x80\x9D"));
}

} // namespace kavio
