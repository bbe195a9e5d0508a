// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skinnable.h"
#include "skin/Sprite.h"
#include "skin/View.h"

#include <QPointF>

#include <optional>

namespace kavio {

// The mono and stereo labels of the main window, lit by the channel count of
// the playing stream (MONOSTER sheet). The owner writes `channels` and asks
// for a redraw. Main thread.
class MonoStereoView : public View, public Skinnable {
    Q_OBJECT
public:
    explicit MonoStereoView(QWidget* parent = nullptr);

    Sprite monoImage;
    Sprite stereoImage;
    Sprite monoImageInactive;
    Sprite stereoImageInactive;
    // Where the stereo label is drawn (it covers the mono label's last column).
    static constexpr QPointF stereoPosition{27, 0};
    // None, 0 or less: both unlit; 1: mono lit; 2 or more: stereo lit.
    std::optional<int> channels;
    // Sets the channel count and redraws; a reader listening hears the change.
    void setChannels(std::optional<int> count);

    void loadSkin(const Skin& skin) override;

    // "Mono", "Stereo" or, with no label lit, nothing.
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

protected:
    void draw(QPainter& painter) override;
};

} // namespace kavio
