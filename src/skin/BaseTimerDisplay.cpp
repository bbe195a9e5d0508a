// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BaseTimerDisplay.h"

#include "platform/NotificationHub.h"
#include "platform/StringTable.h"
#include "skin/SkinAccessibility.h"

#include <cmath>
#include <cstdlib>

namespace kavio {

// Turns a playing position and an optional track length into a minutes and seconds pair, then
// paints it or gives it out as text. updateTime computes the pair; it runs when the owner calls
// it, when visibility is set and when the shared-value notification arrives. A pair of -1 means
// nothing to show, and draw and timeText both test for it before the display getters are used.
// Subclasses fill numberImages and override drawEmpty and drawTime.
BaseTimerDisplay::BaseTimerDisplay(QWidget* parent)
    : View(parent)
{
    connect(&NotificationHub::instance(), &NotificationHub::sharedValueChanged, this, [this] { updateTime(); });
}

bool BaseTimerDisplay::showsTimeLeft() const { return coreApi && coreApi->timeLeftMode() && totalDuration; }

void BaseTimerDisplay::updateTime()
{
    // Without a duration the pair goes back to -1; the name change is announced only if a time was
    // shown before.
    if (!duration) {
        const bool shown = minutes >= 0 || seconds >= 0;
        minutes = -1;
        seconds = -1;
        update();
        if (shown)
            SkinAccessibility::nameChanged(this);
        return;
    }
    const long long d = *duration;
    long long s = d % 60;
    long long m = d / 60;
    if (showsTimeLeft()) {
        const double total = *totalDuration;
        // A length that isn't a usable number shows nothing rather than a wrong time.
        if (!std::isfinite(total) || std::fabs(total) > 9.0e15) {
            m = -1;
            s = -1;
        } else {
            // The length loses its fraction first: 225.9 seconds with 83 played leaves 142, shown
            // as 2:22. At or past the end it stays at 0:00.
            const long long r = static_cast<long long>(std::trunc(total)) - d;
            if (r < 1) {
                m = 0;
                s = 0;
            } else {
                m = r / 60;
                s = r % 60;
            }
        }
    }
    // Beyond what an int holds nothing sensible can be shown.
    const auto clamp = [](long long v) { return v > 1000000000LL || v < -1000000000LL ? -1 : int(v); };
    const int newMinutes = clamp(m);
    const int newSeconds = clamp(s);
    if (newMinutes == minutes && newSeconds == seconds)
        return;
    minutes = newMinutes;
    seconds = newSeconds;
    update();
    SkinAccessibility::nameChanged(this);
}

void BaseTimerDisplay::setVisible(bool visible)
{
    View::setVisible(visible);
    updateTime();
}

int BaseTimerDisplay::displayMinutes() const
{
    // The -1 marker would become 1 here in time-left mode, so callers check the raw field first.
    return coreApi && coreApi->timeLeftMode() ? std::abs(minutes) : minutes;
}

int BaseTimerDisplay::displaySeconds() const
{
    return coreApi && coreApi->timeLeftMode() ? std::abs(seconds) : seconds;
}

void BaseTimerDisplay::toggleTimeMode()
{
    if (coreApi)
        coreApi->setTimeLeftMode(!coreApi->timeLeftMode());
    // Posted after the mode is written, because listeners read the mode back in updateTime.
    NotificationHub::instance().postSharedValueChanged();
}

QString BaseTimerDisplay::timeText() const
{
    if (!duration || minutes < 0 || seconds < 0)
        return {};
    // Seconds are padded to two digits, minutes are not: 65 seconds gives 1:05.
    const QString time = QStringLiteral("%1:%2").arg(displayMinutes()).arg(displaySeconds(), 2, 10, QLatin1Char('0'));
    return showsTimeLeft() ? QLatin1Char('-') + time : time;
}

QString BaseTimerDisplay::accessibleDetail() const
{
    return StringTable::text(StringTable::classicSkin, showsTimeLeft() ? QStringLiteral("Control.TimeRemaining")
                                                                       : QStringLiteral("Control.TimeElapsed"));
}

void BaseTimerDisplay::mousePressEvent(QMouseEvent* event)
{
    toggleTimeMode();
    View::mousePressEvent(event);
}

void BaseTimerDisplay::draw(QPainter& painter)
{
    if (numberImages.empty())
        return;
    if (!duration)
        drawEmpty(painter);
    else if (minutes >= 0 && seconds >= 0) // a negative time is never shown
        drawTime(painter);
}

void BaseTimerDisplay::drawEmpty(QPainter&) { }
void BaseTimerDisplay::drawTime(QPainter&) { }

void BaseTimerDisplay::drawGlyph(QPainter& painter, int glyph, int x, int y) const
{
    if (glyph >= 0 && std::size_t(glyph) < numberImages.size())
        numberImages[std::size_t(glyph)].draw(painter, QPointF(x, y));
}

} // namespace kavio
