// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/BaseDigitDisplay.h"

namespace kavio {

// The bitrate in kilobits per second, three glyphs wide: 320, " 64", "14H"
// (thousands), " 1C" / "12C" (ten thousands).
class BitrateDisplay : public BaseDigitDisplay {
    Q_OBJECT
public:
    using BaseDigitDisplay::BaseDigitDisplay;

    // "128 kbps"; empty while nothing shows.
    QString accessibleText() const override;

protected:
    void drawValue(QPainter& painter, int value) override;
};

} // namespace kavio
