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
