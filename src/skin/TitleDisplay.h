// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AniCursor.h"
#include "skin/SkinCursor.h"
#include "skin/Skinnable.h"
#include "skin/TitleDisplayMapper.h"
#include "skin/View.h"

#include <QFont>
#include <QStaticText>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace kavio {

// The song-title strip of the main window: one line in the skin's bitmap
// font (TEXT sheet) or in a system font made small enough for the frame's
// height, on the TEXT sheet's background across the whole strip. A text wider than 146 pixels gets
// "  ***  " appended and runs as a marquee, 5 pixels every 0.22 s; the user
// can drag it sideways and the marquee resumes from there. While an owner's
// frame clock runs (followClock), the display's own timer stays off and the
// owner's ticks step the marquee by the time they report, so that one timer
// wakes the program rather than two. The text is
// capped at 1024 characters and never rendered whole: each paint draws only
// the glyphs (or the piece of the laid-out line) that fall into the view.
// Owners set text (and the style fields), then call rebuildText. Main thread.
class TitleDisplay : public View, public Skinnable, public SkinCursor {
    Q_OBJECT
public:
    explicit TitleDisplay(QWidget* parent = nullptr);
    ~TitleDisplay() override;

    static constexpr int kMaxCharacters = 1024;
    // The widest text that stands still in the classic 154-pixel display.
    static constexpr double kMaxNonScrollTextWidth = 146;
    static constexpr int kScrollIntervalMs = 220;
    static constexpr int kScrollStep = 5;

    TitleDisplayMapper mapper;
    const QString textSeparator = QStringLiteral("  ***  ");
    std::shared_ptr<AniCursor> cursor;
    bool bitmapStyle = false;
    // The widest text that stands still; a wider one scrolls. The owner
    // sets it with the display's width (8 pixels less).
    double maxNonScrollTextWidth = kMaxNonScrollTextWidth;
    QString fontName = QStringLiteral("Arial");
    bool useSkinFont = false;
    bool antialiasText = true;
    std::optional<QString> text;
    // The rows of the frame above the bitmap line: 3 in the classic frame,
    // fewer where the owner cut the frame's top to keep it in its window.
    double textTop = 3;

    void loadSkin(const Skin& skin) override;
    void updateFont();
    void rebuildText();
    void startScrolling();
    void scrollStep(double step);
    // Hands the marquee's pace to the owner's clock (true) or back to the
    // display's own timer (false).
    void followClock(bool follow);
    bool followsClock() const { return followsClock_; }
    // One tick of the owner's clock, `elapsedMs` after the last one: a step
    // of kScrollStep for every kScrollIntervalMs that has passed, one
    // repaint for them all. Nothing unless the display follows the clock
    // and its text runs.
    void clockTick(int elapsedMs);

    bool skinCursorEnabled() const override { return skinCursorEnabled_; }
    void setSkinCursorEnabled(bool enabled) override;
    bool hasTrackingArea() const { return skinCursorEnabled_ && cursor != nullptr; }
    void updateTrackingAreas();

    // The rendered line's size in pixels (with the separator when it scrolls).
    QSizeF textImageSize() const { return imageSize_; }
    double offset() const { return offset_; }
    void setOffset(double offset) { offset_ = offset; }
    // True while the marquee runs (by its own timer or the owner's clock).
    bool isScrolling() const { return scrolling_; }
    // The line that is shown (the capped text, plus the separator when it scrolls).
    const QString& workingText() const { return workingText_; }
    const QFont& font() const { return font_; }

    // The first `maxCharacters` characters (grapheme clusters) of a text.
    static QString capped(const QString& text, int maxCharacters = kMaxCharacters);

    // A screen reader reads the text (capped), without the marquee's
    // separator; rebuildText tells it of a new one.
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return text ? capped(*text) : QString(); }

protected:
    void draw(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The font family of the skin's pledit.txt, taken on loadSkin.
    QString skinFontName_ = QStringLiteral("Arial");
    void renderBitmapText();
    void renderFontText();
    // Draws the line with its source x `sourceX` at the view's left edge.
    void drawTextImage(QPainter& painter, double sourceX) const;
    void stopCursorAnimation();

    QFont font_;
    // Runs or stops the marquee, by the own timer unless the clock leads.
    void setScrolling(bool scrolling);

    QTimer timer_;
    bool scrolling_ = false;
    bool followsClock_ = false;
    // Clock time not yet turned into a step.
    int clockMs_ = 0;
    QString workingText_;
    QStaticText staticText_;
    std::vector<QPoint> glyphs_;
    bool renderedBitmap_ = false;
    QSizeF imageSize_;
    double offset_ = 0;
    QPointF initialMousePosition_;
    double mouseOffset_ = 0;
    bool skinCursorEnabled_ = true;
    // The text a listening reader was last told of.
    std::optional<QString> spokenText_;
};

} // namespace kavio
