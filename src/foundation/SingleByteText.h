// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace kavio {

// Text in a single-byte code page: one UTF-16 unit per byte, from the code
// page's byte map. Pure; any thread.
class SingleByteText {
public:
    template <typename ByteMap>
    static QString decode(QByteArrayView bytes, ByteMap map)
    {
        QString out(bytes.size(), Qt::Uninitialized);
        QChar* dst = out.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            dst[i] = QChar(map(static_cast<unsigned char>(bytes[i])));
        return out;
    }
};

} // namespace kavio
