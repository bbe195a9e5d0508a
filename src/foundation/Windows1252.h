// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace kavio {

// Windows-1252, the encoding text files written on Western-European
// Windows systems use. Bytes below 0x80 are ASCII and 0xA0-0xFF are
// Latin-1; 0x80-0x9F come from our own table, the five undefined bytes
// giving U+FFFD. Pure; any thread.
class Windows1252 {
public:
    static QString decode(QByteArrayView bytes);
    static char16_t decodeByte(unsigned char byte);
};

} // namespace kavio
