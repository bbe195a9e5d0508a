// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QCursor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace kavio {

// The skin's cursor of one region of a window ("Normal", "TitleBar",
// "PSize", ...), static or animated, shared by the views that show it. The
// skin decodes its frames once when it loads (Skin::cursor); each cursor
// object then only animates them. Main thread.
class AniCursor {
public:
    using Clock = std::chrono::steady_clock;

    // The decoded pictures of a .cur or .ani file and how they are played.
    struct Frames {
        std::vector<QCursor> frames;
        std::vector<std::uint32_t> delays;
        std::vector<std::uint32_t> sequence;
        std::uint32_t defaultFrameRate = 0;
    };
    // The frames of the bytes of a .cur or .ani file; no frames when none
    // of its pictures can be read (then nothing is animated either).
    static Frames decode(QByteArrayView bytes);
    // A cursor showing decoded frames.
    static std::shared_ptr<AniCursor> fromFrames(const Frames& frames);
    // A cursor made from the bytes of a .cur or .ani file (no fallback).
    static std::shared_ptr<AniCursor> fromFileData(QByteArrayView bytes);

    AniCursor();
    ~AniCursor();
    AniCursor(const AniCursor&) = delete;
    AniCursor& operator=(const AniCursor&) = delete;

    // Starts showing the cursor on the window of `widget`: one frame is set
    // at once, several are animated (nothing is set before the first step).
    // Does nothing more than stopping when the application is not active.
    void set(QWidget* widget);
    // Stops the animation; the cursor on screen stays as it is.
    void stopAnimation();

    // One static cursor from CUR/ICO (or image) bytes, with its hot spot.
    static std::optional<QCursor> cursorFromData(QByteArrayView bytes);
    // The built-in cursor asset of a region ("DANGER1", "MOVE", ...).
    static QString defaultCursorAssetName(const QString& name);

    const std::vector<QCursor>& frames() const { return frames_; }
    const std::vector<std::uint32_t>& frameDelays() const { return frameDelays_; }
    const std::vector<std::uint32_t>& frameSequence() const { return frameSequence_; }
    std::size_t currentFrameIndex() const { return currentFrameIndex_; }
    std::uint32_t defaultFrameRate() const { return defaultFrameRate_; }
    bool isAnimating() const;
    // The animation timer's period: the display rate in sixtieths of a
    // second, never shorter than one sixtieth (a rate of 0 would spin).
    int timerIntervalMs() const;

    // One timer step after `elapsed` seconds (the timer passes the time since
    // the last step).
    void step(double elapsedSeconds);
    // The frame number last made the current cursor; none before the first.
    std::optional<std::uint32_t> shownFrame() const { return shownFrame_; }

    // Whether the application is active (replaceable for tests).
    static std::function<bool()>& applicationIsActive();

private:
    void show(std::uint32_t frame);
    void tick();

    std::vector<QCursor> frames_;
    std::vector<std::uint32_t> frameDelays_;
    std::vector<std::uint32_t> frameSequence_;
    std::size_t currentFrameIndex_ = 0;
    std::uint32_t defaultFrameRate_ = 0;
    std::unique_ptr<QTimer> animationTimer_;
    Clock::time_point lastUpdateTime_;
    double accumulatedTime_ = 0;
    QPointer<QWidget> target_;
    std::optional<std::uint32_t> shownFrame_;
};

} // namespace kavio
