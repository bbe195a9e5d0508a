// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace kavio::skingen {

// The playlist sheet and the generic window frame (GEN, GENEX).
class FrameSheets {
public:
    static QImage plEdit();
    static QImage gen();
    static QImage genEx();
};

} // namespace kavio::skingen
