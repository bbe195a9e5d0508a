// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/BaseDigitDisplay.h"

namespace kavio {

// The sample rate in kilohertz, two glyphs wide: the two lowest digits of
// the truncated value (44100 shows 44, 8000 shows " 8").
class MixrateDisplay : public BaseDigitDisplay {
    Q_OBJECT
public:
    using BaseDigitDisplay::BaseDigitDisplay;

    // The whole kilohertz, "44 kHz"; empty while nothing shows.
    QString accessibleText() const override;

protected:
    void drawValue(QPainter& painter, int value) override;
};

} // namespace kavio
