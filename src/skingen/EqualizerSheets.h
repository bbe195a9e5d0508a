// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace kavio::skingen {

// The equalizer window's sheet and its shade strip.
class EqualizerSheets {
public:
    static QImage eqMain();
    static QImage eqEx();
};

} // namespace kavio::skingen
