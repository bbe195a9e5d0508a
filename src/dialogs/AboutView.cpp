// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AboutView.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace kavio {

namespace {

// Position within an autoreversing animation of `duration` seconds: goes
// 0 -> 1 -> 0 over twice the duration.
double autoreverse(double t, double duration)
{
    // With a duration of 0.5, t = 0.25 gives 0.5 on the way up, t = 0.75 gives phase 1.5 and so
    // 0.5 on the way down, and t = 1 starts over at 0.
    const double phase = std::fmod(t / duration, 2.0);
    return phase <= 1.0 ? phase : 2.0 - phase;
}

double randomIn(double from, double to) { return from + QRandomGenerator::global()->generateDouble() * (to - from); }

} // namespace

AboutView::AboutView(QStringList credits, Timing timing)
    : timing_(timing)
    , frameTimer_(new QTimer(this))
{
    // Lines start at opacity 0, so paintEvent() skips them until their first fade-in.
    for (auto& text : credits)
        lines_.push_back({std::move(text), {}, 0.0});
    // Qt no longer clears the background for the widget, so paintEvent() must cover its whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // About 30 frames a second; the timer stays idle until startAnimations() starts it.
    frameTimer_->setInterval(33);
    connect(frameTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

AboutView::~AboutView() = default;

QStringList AboutView::defaultCredits()
{
    return {
        QStringLiteral("Kavio"),
        QStringLiteral("A music player for classic skins"),
        QStringLiteral("Built with Qt and FFmpeg"),
        QStringLiteral("Tags by TagLib"),
        QStringLiteral("Thanks to every skin artist"),
        QStringLiteral("Thanks for listening"),
    };
}

void AboutView::setupLayers()
{
    // paintEvent() takes the colour of title copy i from here, so this has to be filled before the
    // first paint. Copies are drawn in this order, each over the ones before it.
    colors_ = {QColor::fromRgbF(127.0 / 255, 0, 1),
               QColor::fromRgbF(63.0 / 255, 0, 1),
               QColor(Qt::blue),
               QColor(Qt::green),
               QColor(Qt::yellow),
               QColor(255, 165, 0),
               QColor(Qt::red),
               QColor(Qt::white)};
}

void AboutView::startAnimations()
{
    // The sway and pulse starts are read from this clock, so it has to run before either is
    // recorded.
    clock_.start();
    // A zero delay waits for the event loop, so the sway is timed from when the loop gets to it
    // and not from this call. With `this` as context, the delayed calls are dropped if the view is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        for (auto& range : swayRange_)
            range = randomIn(20, 90);
        swayStart_ = elapsedSeconds();
        frameTimer_->start();
        // The repeating timer is made only once the first line is up, so the second line follows
        // one full textPeriod after it.
        QTimer::singleShot(timing_.firstText, this, [this] {
            showNextText();
            textTimer_ = new QTimer(this);
            textTimer_->setInterval(timing_.textPeriod);
            connect(textTimer_, &QTimer::timeout, this, [this] { showNextText(); });
            textTimer_->start();
        });
        // Until this fires pulseStart_ is empty and the title copies keep their plain scale.
        QTimer::singleShot(timing_.pulse, this, [this] { pulseStart_ = elapsedSeconds(); });
    });
}

bool AboutView::textTimerActive() const { return textTimer_ && textTimer_->isActive(); }

double AboutView::elapsedSeconds() const { return clock_.isValid() ? clock_.elapsed() / 1000.0 : 0.0; }

void AboutView::showNextText()
{
    if (lines_.empty())
        return;
    // Taken before the index moves on; a negative index means that no line has been shown yet and
    // there is nothing to fade out.
    const std::optional<int> previous = currentTextIndex_ >= 0 ? std::optional<int>(currentTextIndex_) : std::nullopt;
    // Wraps after the last line: with six credits, index 5 is followed by 0.
    currentTextIndex_ = (currentTextIndex_ + 1) % static_cast<int>(lines_.size());
    const int next = currentTextIndex_;
    // Keeps the whole text box inside the widget. When the widget is smaller than the box, the
    // range shrinks to 0 and the box starts at the edge.
    const double maxX = std::max(0, width() - lineSize.width());
    const double maxY = std::max(0, height() - lineSize.height());
    lines_[static_cast<size_t>(next)].origin = QPointF(randomIn(0, maxX), randomIn(0, maxY));
    auto fadeIn = [this, next] { fade(next, 1.0, {}); };
    // The new line's fade-in is handed over as the follow-up of the old line's fade-out, so the
    // two run one after the other.
    if (previous)
        fade(*previous, 0.0, fadeIn);
    else
        fadeIn();
}

void AboutView::fade(int index, double to, std::function<void()> then)
{
    auto* animation = new QVariantAnimation(this);
    // Starting from the current opacity avoids a jump when the line isn't fully shown or hidden.
    animation->setStartValue(lines_[static_cast<size_t>(index)].opacity);
    animation->setEndValue(to);
    animation->setDuration(timing_.fade);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, index](const QVariant& value) {
        lines_[static_cast<size_t>(index)].opacity = value.toDouble();
        update();
    });
    // The exact end value is stored before `then` runs, so a follow-up fade of the same line would
    // start from it.
    connect(animation, &QVariantAnimation::finished, this, [this, index, to, then = std::move(then)] {
        lines_[static_cast<size_t>(index)].opacity = to;
        if (then)
            then();
    });
    // The animation deletes itself when it ends; being a child of the view, it also goes if the
    // view is destroyed midway.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AboutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), Qt::black);

    const double now = elapsedSeconds();
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPixelSize(250);
    painter.setFont(titleFont);
    // Centred on the origin, because the painter is moved to the middle of the widget below:
    // rotation and scaling then turn about the centre of the text.
    const QRectF titleRect(-width() / 2.0, -height() / 2.0, width(), height());
    for (int i = 0; i < titleCount; ++i) {
        double dy = 0, angle = 0, pulse = 1;
        if (swayStart_) {
            const double t = now - *swayStart_;
            const double r = swayRange_[static_cast<size_t>(i)];
            // Swings from r below the centre to r above it and back in one second. With r = 50, t
            // = 0 gives 50, t = 0.25 eases 0.5 to 0.75 and gives -25, and t = 0.5 gives -50.
            dy = r - 2 * r * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(autoreverse(t, 0.5));
            // Tilts from -11.25 to 11.25 degrees and back over two seconds, half the pace of the
            // vertical sway.
            angle = (-1.0 + 2.0 * autoreverse(t, 1.0)) * 180.0 / 16.0;
        }
        if (pulseStart_) {
            // Each copy pulses 0.05 seconds after the one before it, so copy 4 lags copy 0 by 0.2.
            // Until its turn t isn't positive and the scale factor stays 1; it then peaks at 1.25
            // after half a second.
            const double t = now - *pulseStart_ - 0.05 * i;
            if (t > 0)
                pulse = 1.0 + 0.25 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(autoreverse(t, 0.5));
        }
        // Saved and restored per copy, or each transform would add to the previous one.
        painter.save();
        painter.translate(width() / 2.0, height() / 2.0 + dy);
        painter.rotate(angle);
        painter.scale(titleScale(i) * pulse, titleScale(i) * pulse);
        painter.setPen(colors_[static_cast<size_t>(i)]);
        painter.drawText(titleRect, Qt::AlignCenter, QStringLiteral("KAVIO"));
        painter.restore();
    }

    QFont lineFont = font();
    lineFont.setPixelSize(45);
    painter.setFont(lineFont);
    for (const auto& line : lines_) {
        if (line.opacity <= 0)
            continue;
        const QRectF box(line.origin, QSizeF(lineSize));
        painter.setOpacity(line.opacity);
        painter.setPen(Qt::black);
        // A black copy three pixels right and down forms the shadow; it is drawn first so that the
        // white text lies over it.
        painter.drawText(box.translated(3, 3), Qt::AlignCenter | Qt::TextWordWrap, line.text);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, line.text);
    }
    painter.setOpacity(1);
}

} // namespace kavio
