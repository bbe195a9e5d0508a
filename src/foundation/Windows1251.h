// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace kavio {

// Skin text files (pledit.txt, region.txt, viscolor.txt, readmes) are
// Windows-1251.
// Bytes below 0x80 are ASCII; the upper half comes from our own table, the
// one undefined byte (0x98) giving U+FFFD. Pure; any thread.
class Windows1251 {
public:
    static QString decode(QByteArrayView bytes);
    static char16_t decodeByte(unsigned char byte);
};

} // namespace kavio
