// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/PlayState.h"
#include "skin/Skinnable.h"
#include "skin/Sprite.h"
#include "skin/View.h"

#include <vector>

namespace kavio {

// The play, pause, stop or buffering symbol of the main window (PLAYPAUS
// sheet), with the small lit bar beside it while playing. The owner writes
// `state` and asks for a redraw. Main thread.
class StatusIndicator : public View, public Skinnable {
    Q_OBJECT
public:
    explicit StatusIndicator(QWidget* parent = nullptr);

    // The 3 x 9 bar shown while playing.
    Sprite indicatorPlay;
    // Playing, paused, stopped, stalled; empty until the first loadSkin.
    std::vector<Sprite> statusImages;
    PlayState state;
    // Sets the state and redraws; a reader listening hears the change.
    void setState(const PlayState& newState);

    void loadSkin(const Skin& skin) override;

    // "Playing", "Paused", "Stopped", "Buffering 40%".
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

protected:
    void draw(QPainter& painter) override;
};

} // namespace kavio
