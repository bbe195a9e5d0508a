// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AniCursor.h"

#include "skin/AniCursorReader.h"
#include "skin/CursorReader.h"
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kavio {

// Decodes cursor files into frames and plays them on a widget's window. decode() yields plain
// Frames, fromFrames() copies them into a cursor object, and set() either shows a lone frame or
// starts a timer. Each timeout runs tick(), which measures the time passed and hands it to step();
// step() moves along the sequence and calls show(). The timer exists only while an animation runs,
// which is what isAnimating() tests.
AniCursor::AniCursor()
    : lastUpdateTime_(Clock::now())
{
}

AniCursor::~AniCursor() { stopAnimation(); }

std::function<bool()>& AniCursor::applicationIsActive()
{
    // Returned by reference, so assigning to it changes the check for every cursor.
    static std::function<bool()> active = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    return active;
}

std::optional<QCursor> AniCursor::cursorFromData(QByteArrayView bytes)
{
    const auto image = CursorReader::read(bytes);
    if (!image)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image->image), image->hotSpot.x(), image->hotSpot.y());
}

QString AniCursor::defaultCursorAssetName(const QString& name)
{
    // The name is lowered first, so the names compared below must be written in lower case.
    const QString n = name.toLower();
    if (n == u"close" || n == u"pclose" || n == u"eqclose")
        return QStringLiteral("DANGER");
    if (n == u"titlebar" || n == u"ptbar" || n == u"eqtitle")
        return QStringLiteral("MOVE");
    if (n == u"volbal" || n == u"posbar" || n == u"songname" || n == u"wsposbar" || n == u"pwssize")
        return QStringLiteral("LRSCROLL");
    if (n == u"pvscroll" || n == u"eqslid")
        return QStringLiteral("CUR00001");
    if (n == u"psize")
        return QStringLiteral("RESIZE");
    return QStringLiteral("DANGER1");
}

AniCursor::Frames AniCursor::decode(QByteArrayView bytes)
{
    Frames out;
    // The animated format is tried first; bytes it rejects are then read as one picture.
    if (const auto ani = AniCursorReader::read(bytes)) {
        out.defaultFrameRate = ani->displayRate;
        for (const QByteArray& picture : ani->frames) {
            if (auto cursor = cursorFromData(picture))
                out.frames.push_back(*cursor);
        }
        // Without rates each frame gets 100, which step() divides by 1000 to make a tenth of a
        // second.
        if (ani->rates)
            out.delays = *ani->rates;
        else
            out.delays.assign(out.frames.size(), 100);
        // Without a sequence the frames play in file order: three pictures give 0, 1, 2.
        if (ani->sequence) {
            out.sequence = *ani->sequence;
        } else {
            out.sequence.resize(out.frames.size());
            for (std::size_t i = 0; i < out.frames.size(); ++i)
                out.sequence[i] = std::uint32_t(i);
        }
    } else if (auto cursor = cursorFromData(bytes)) {
        // Delays and sequence stay empty here, as set() shows a single frame without a timer.
        out.frames.push_back(*cursor);
    }
    if (out.frames.empty()) {
        // A file that decoded partly leaves nothing animated behind.
        out = Frames{};
    }
    return out;
}

std::shared_ptr<AniCursor> AniCursor::fromFrames(const Frames& frames)
{
    auto cursor = std::make_shared<AniCursor>();
    cursor->frames_ = frames.frames;
    cursor->frameDelays_ = frames.delays;
    cursor->frameSequence_ = frames.sequence;
    cursor->defaultFrameRate_ = frames.defaultFrameRate;
    return cursor;
}

std::shared_ptr<AniCursor> AniCursor::fromFileData(QByteArrayView bytes) { return fromFrames(decode(bytes)); }

bool AniCursor::isAnimating() const { return animationTimer_ != nullptr; }

int AniCursor::timerIntervalMs() const
{
    // A rate of 6 gives 100 ms, and 0 counts as 1 and gives 17 ms after rounding up. The cap of
    // one hour keeps the largest rates within int.
    const double ms = std::max<std::uint32_t>(defaultFrameRate_, 1) * 1000.0 / 60.0;
    return int(std::min(std::ceil(ms), 3600.0 * 1000.0));
}

void AniCursor::stopAnimation()
{
    if (animationTimer_) {
        animationTimer_->stop();
        animationTimer_.reset();
    }
}

void AniCursor::show(std::uint32_t frame)
{
    if (frame >= frames_.size())
        return; // a step that names no loaded frame shows nothing new
    shownFrame_ = frame;
    // The QPointer turns null when the widget is destroyed, so a late tick then changes no cursor.
    if (target_)
        target_->window()->setCursor(frames_[frame]);
}

void AniCursor::set(QWidget* widget)
{
    // Stopped before the activity check, so a call in an inactive application still ends the old
    // animation.
    stopAnimation();
    if (!applicationIsActive()())
        return;
    target_ = widget;
    currentFrameIndex_ = 0;
    // Restarted together with the accumulated time, or the first tick would count the time since
    // the previous animation.
    lastUpdateTime_ = Clock::now();
    accumulatedTime_ = 0;
    if (frames_.size() == 1) {
        show(0);
        return;
    }
    animationTimer_ = std::make_unique<QTimer>();
    animationTimer_->setTimerType(Qt::PreciseTimer);
    animationTimer_->setInterval(timerIntervalMs());
    // The timer belongs to this object, so no tick outlives it.
    QObject::connect(animationTimer_.get(), &QTimer::timeout, [this] { tick(); });
    animationTimer_->start();
}

void AniCursor::tick()
{
    const auto now = Clock::now();
    // Measured rather than assumed from the interval, so a late timeout counts in full.
    const double elapsed = std::chrono::duration<double>(now - lastUpdateTime_).count();
    lastUpdateTime_ = now;
    step(elapsed);
}

void AniCursor::step(double elapsedSeconds)
{
    if (frames_.empty() || frameSequence_.empty())
        return;
    accumulatedTime_ += elapsedSeconds;
    if (currentFrameIndex_ >= frameSequence_.size())
        currentFrameIndex_ = 0;
    // Delays are looked up by frame number, not by position in the sequence, so a frame that
    // appears twice lasts equally long both times.
    const std::uint32_t frame = frameSequence_[currentFrameIndex_];
    // A step whose frame has no delay of its own takes the default one.
    const double delay = (frame < frameDelays_.size() ? frameDelays_[frame] : 100) / 1000.0;
    // With ticks of 17 ms and a delay of 100 ms, the sixth tick reaches 102 ms and moves on.
    if (accumulatedTime_ >= delay) {
        // The surplus is discarded and one call advances one step at most, so a long stall does
        // not race through frames.
        accumulatedTime_ = 0;
        // The index moves before anything is shown: the sequence 0, 1, 2 appears as 1, 2, 0.
        currentFrameIndex_ = (currentFrameIndex_ + 1) % frameSequence_.size();
        show(frameSequence_[currentFrameIndex_]);
    }
}

} // namespace kavio
