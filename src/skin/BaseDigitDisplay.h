// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skinnable.h"
#include "skin/Sprite.h"
#include "skin/View.h"

#include <optional>
#include <vector>

namespace kavio {

// A small number field drawn with the 5 x 6 digit glyphs of the TEXT sheet
// (the main window's bitrate and sample-rate fields). The owner writes
// `value` and then calls update(); nothing is drawn while it is absent or
// negative. No background is drawn. Main thread.
class BaseDigitDisplay : public View, public Skinnable {
    Q_OBJECT
public:
    explicit BaseDigitDisplay(QWidget* parent = nullptr);

    // Glyph indexes: 0-9 digits, 10 the 3-pixel blank, 11 "H", 12 "C".
    enum Glyph { kBlank = 10, kThousands = 11, kTenThousands = 12 };

    std::vector<Sprite> numberImages;
    std::optional<int> value;

    // Sets the value and redraws; a reader listening hears a new one.
    void setValue(std::optional<int> newValue);

    void loadSkin(const Skin& skin) override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    void draw(QPainter& painter) override;
    virtual void drawValue(QPainter& painter, int value);
    void drawGlyph(QPainter& painter, int glyph, int x) const;
};

} // namespace kavio
