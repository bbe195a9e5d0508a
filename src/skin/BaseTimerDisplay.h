// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Sprite.h"
#include "skin/TimerModeHost.h"
#include "skin/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace kavio {

// The play time, as time played or as time left. A click switches the mode
// of every timer: the mode is written to the host and "sharedValueChanged"
// makes each timer read it again. The owner sets `duration` (whole seconds
// played, absent while nothing plays) and `totalDuration` (the track's
// length, absent for streams) and calls updateTime. Main thread.
class BaseTimerDisplay : public View {
    Q_OBJECT
public:
    explicit BaseTimerDisplay(QWidget* parent = nullptr);

    std::vector<Sprite> numberImages;
    int minutes = -1;
    int seconds = -1;
    std::shared_ptr<TimerModeHost> coreApi;
    std::optional<long long> duration;
    std::optional<double> totalDuration;

    // Recomputes minutes and seconds; redraws when they changed.
    void updateTime();
    void setVisible(bool visible) override;

    int displayMinutes() const;
    int displaySeconds() const;
    // Time left is shown: a host in time-left mode and a known length.
    bool showsTimeLeft() const;
    // Switches every timer between time played and time left (a click).
    void toggleTimeMode();

    // The time as the digits show it ("1:23", time left "-3:45"); empty
    // while nothing plays. A reader hears each new one, and whether it is
    // the time played or the time left.
    QString timeText() const;
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return timeText(); }
    QString accessibleDetail() const override;
    bool isAccessiblyPressable() const override { return true; }
    void pressAccessibly() override { toggleTimeMode(); }

protected:
    void draw(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    virtual void drawEmpty(QPainter& painter);
    virtual void drawTime(QPainter& painter);
    void drawGlyph(QPainter& painter, int glyph, int x, int y) const;
};

} // namespace kavio
