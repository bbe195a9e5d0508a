// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Windows1252.h"

#include "foundation/SingleByteText.h"

namespace kavio {

namespace {

// Decodes text one byte at a time through a function handed to SingleByteText; this table serves
// 0x80 to 0x9F, and other bytes become the code point of equal value.
constexpr char16_t kControlRange[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

} // namespace

char16_t Windows1252::decodeByte(unsigned char byte)
{
    // The range check keeps the index within 0 to 31.
    return byte >= 0x80 && byte < 0xA0 ? kControlRange[byte - 0x80] : char16_t(byte);
}

QString Windows1252::decode(QByteArrayView bytes) { return SingleByteText::decode(bytes, &decodeByte); }

} // namespace kavio
