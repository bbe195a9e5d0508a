// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/TitleDisplay.h"

#include "skin/PlSongDisplay.h"
#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"
#include "skin/Sprite.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace kavio {

// Renders one line of text, as bitmap cells or as laid-out system text, and scrolls it when it is
// too wide. rebuildText stops the marquee, renders into workingText_ and imageSize_, then starts
// it again if needed. The timer, the owner's clock and the mouse all move offset_, which draw
// turns into one or two copies of the line. Style fields and text take effect at the next
// rebuildText; a changed font choice needs updateFont first.
TitleDisplay::TitleDisplay(QWidget* parent)
    : View(parent)
    , font_(PlSongDisplay::fontOf(QStringLiteral("Arial")))
{
    // draw fills only the rows of the line, so Qt must not assume that the whole widget is
    // covered.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    timer_.setParent(this);
    timer_.setInterval(kScrollIntervalMs);
    // Qt's default coarse timer may be off by about 5% of the interval, which would make the pace
    // uneven.
    timer_.setTimerType(Qt::PreciseTimer);
    // The timer belongs to the display: it stops when the display goes.
    connect(&timer_, &QTimer::timeout, this, [this] { scrollStep(kScrollStep); });
}

TitleDisplay::~TitleDisplay()
{
    timer_.stop();
    stopCursorAnimation();
}

QString TitleDisplay::capped(const QString& text, int maxCharacters)
{
    // A cluster takes at least one UTF-16 unit, so a text with no more units than the limit can't
    // have too many clusters.
    if (text.size() <= maxCharacters)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (count < maxCharacters) {
        // Cutting at cluster boundaries keeps surrogate pairs and combining marks whole. If the
        // text ends before the limit is reached, it is returned unchanged.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        position = next;
        ++count;
    }
    return text.left(position);
}

void TitleDisplay::loadSkin(const Skin& skin)
{
    mapper.fontImage = skin.sheet(QStringLiteral("TEXT"));
    // Needs the new sheet set above and must run before the hints below, since it would overwrite
    // the colours they give.
    mapper.updateColors();
    if (const auto& colour = skin.hints().textboxBackground)
        mapper.backgroundColor = *colour;
    if (const auto& colour = skin.hints().textboxText)
        mapper.textColor = *colour;
    skinFontName_ = skin.playlistParams().fontName;
    updateFont();
    rebuildText();
}

void TitleDisplay::updateFont() { font_ = PlSongDisplay::fontOf(useSkinFont ? skinFontName_ : fontName); }

void TitleDisplay::rebuildText()
{
    if (SkinAccessibility::isActive() && text != spokenText_) {
        spokenText_ = text;
        SkinAccessibility::nameChanged(this);
    }
    // startScrolling only switches the marquee on, so a line that now fits would keep running
    // without this stop.
    setScrolling(false);
    if (bitmapStyle)
        renderBitmapText();
    else
        renderFontText();
    startScrolling();
}

void TitleDisplay::renderBitmapText()
{
    if (!text)
        return;
    const QString shown = capped(*text);
    const auto count = TitleDisplayMapper::characters(shown).size();
    // With the limit at 146, 29 characters (145 pixels) stand still. 30 characters (150 pixels)
    // get the 7-character separator, which makes 37 glyphs and a 185-pixel image.
    workingText_ = 5.0 * double(count) > maxNonScrollTextWidth ? shown + textSeparator : shown;
    glyphs_ = mapper.symbols(workingText_);
    imageSize_ = QSizeF(5.0 * double(glyphs_.size()), 6);
    renderedBitmap_ = true;
}

void TitleDisplay::renderFontText()
{
    if (!text)
        return;
    QFont f = PlSongDisplay::fittedTo(font_, bounds().height());
    f.setStyleStrategy(antialiasText ? QFont::PreferAntialias : QFont::NoAntialias);
    font_ = f;
    const QFontMetricsF metrics(font_);
    const QString shown = capped(*text);
    workingText_ = shown;
    double width = metrics.horizontalAdvance(workingText_);
    // The bare text decides whether the line scrolls. The width is then measured again, because
    // the wrap point must include the separator.
    if (width > maxNonScrollTextWidth) {
        workingText_ += textSeparator;
        width = metrics.horizontalAdvance(workingText_);
    }
    imageSize_ = QSizeF(std::round(width), std::round(metrics.height()));
    // Laid out once per text; paints only draw it.
    staticText_ = QStaticText(workingText_);
    // Keeps a title that contains markup from being laid out as rich text.
    staticText_.setTextFormat(Qt::PlainText);
    staticText_.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the same font that drawTextImage sets, so the first paint needn't lay the text
    // out.
    staticText_.prepare(QTransform(), font_);
    glyphs_.clear();
    renderedBitmap_ = false;
}

void TitleDisplay::startScrolling()
{
    if (imageSize_.width() > maxNonScrollTextWidth)
        setScrolling(true);
    QWidget::update();
}

// scrolling_ says that the marquee runs, whoever drives it; the timer starts only when the owner's
// clock doesn't lead. Each call also drops clock time saved towards the next step.
void TitleDisplay::setScrolling(bool scrolling)
{
    scrolling_ = scrolling;
    clockMs_ = 0;
    if (scrolling_ && !followsClock_)
        timer_.start();
    else
        timer_.stop();
}

void TitleDisplay::followClock(bool follow)
{
    if (follow == followsClock_)
        return;
    followsClock_ = follow;
    // Applies the unchanged scrolling state again, which starts or stops the timer for the new
    // driver.
    setScrolling(scrolling_);
}

void TitleDisplay::clockTick(int elapsedMs)
{
    if (!followsClock_ || !scrolling_ || elapsedMs <= 0)
        return;
    // A clock that stood still for long (a stall) doesn't make the text race.
    clockMs_ += std::min(elapsedMs, kScrollIntervalMs);
    if (clockMs_ < kScrollIntervalMs)
        return;
    // The remainder carries over: ticks of 100 ms add up to 300 at the third, which steps once and
    // leaves 80. As each tick adds at most 220, one subtraction is enough.
    clockMs_ -= kScrollIntervalMs;
    scrollStep(kScrollStep);
}

void TitleDisplay::scrollStep(double step)
{
    offset_ += step;
    // The image ends with the separator, so wrapping by its full width is seamless: at 185 pixels,
    // offset 180 steps to 185 and becomes 0.
    if (offset_ >= imageSize_.width())
        offset_ -= imageSize_.width();
    QWidget::update();
}

// For a 154-pixel view, a 185-pixel image and sourceX 40, the piece is 40 to 185 and the clip
// covers view x 0 to 145. A negative sourceX places the line's start inside the view, which is how
// draw adds the following copy.
void TitleDisplay::drawTextImage(QPainter& painter, double sourceX) const
{
    const double viewW = bounds().width();
    const double imageW = imageSize_.width();
    // The piece of the line that falls into the view, in line coordinates.
    const double from = std::max(sourceX, 0.0);
    const double to = std::min(sourceX + viewW, imageW);
    if (to <= from)
        return;
    painter.save();
    painter.setClipRect(QRectF(from - sourceX, 0, to - from, bounds().height()));
    if (renderedBitmap_) {
        painter.translate(-sourceX, textTop);
        if (mapper.fontImage) {
            // Only cells touching the piece are drawn: 40 to 185 gives glyphs 8 to 36. Cells cut
            // by an edge are included and trimmed by the clip.
            const auto first = std::size_t(std::max(0.0, std::floor(from / 5)));
            const auto last = std::min(glyphs_.size(), std::size_t(std::ceil(to / 5)));
            for (std::size_t i = first; i < last; ++i) {
                const QPoint& g = glyphs_[i];
                Sprite::drawSheet(painter, QPointF(5.0 * double(i), 0), mapper.fontImage->drawable(),
                                  QRect(g.x(), g.y(), 5, 6));
            }
        }
    } else {
        const double top = bounds().height() - imageSize_.height();
        painter.translate(-sourceX, top);
        painter.fillRect(QRectF(from, 0, to - from, imageSize_.height()), mapper.backgroundColor);
        painter.setRenderHint(QPainter::TextAntialiasing, antialiasText);
        painter.setFont(font_);
        painter.setPen(mapper.textColor);
        painter.drawStaticText(QPointF(0, 0), staticText_);
    }
    painter.restore();
}

void TitleDisplay::draw(QPainter& painter)
{
    const double imageW = imageSize_.width();
    double x0 = 0;
    // An offset left over from a longer line is ignored, so the new line is drawn from its start.
    if (imageW > maxNonScrollTextWidth && std::fabs(offset_) <= imageW)
        x0 = offset_;
    // The background runs the strip's whole width behind the line's rows.
    const double lineTop = renderedBitmap_ ? textTop : std::max(0.0, bounds().height() - imageSize_.height());
    const double lineHeight = renderedBitmap_ ? 6 : std::min(imageSize_.height(), bounds().height());
    painter.fillRect(QRectF(0, lineTop, bounds().width(), lineHeight), mapper.backgroundColor);
    drawTextImage(painter, x0);
    // One copy may not fill the view. At offset 40 of 185 it ends at view x 145, and the second,
    // drawn with source x -145, fills the last 9 pixels. A drag can make the offset negative; the
    // copy before the line then shows at the left.
    if (x0 < 0)
        drawTextImage(painter, x0 + imageW);
    else if (x0 > 0 && x0 > imageW - bounds().width())
        drawTextImage(painter, x0 - imageW);
}

void TitleDisplay::mousePressEvent(QMouseEvent* event)
{
    if (imageSize_.width() > maxNonScrollTextWidth && event->button() == Qt::LeftButton) {
        mouseOffset_ = offset_;
        initialMousePosition_ = skinPosition(event);
        setScrolling(false);
    }
    View::mousePressEvent(event);
}

void TitleDisplay::mouseMoveEvent(QMouseEvent* event)
{
    // Move events carry no single button, so the held ones are tested here, unlike in press and
    // release.
    if (imageSize_.width() > maxNonScrollTextWidth && (event->buttons() & Qt::LeftButton)) {
        const double w = imageSize_.width();
        const double v = initialMousePosition_.x() - skinPosition(event).x() + mouseOffset_;
        // fmod keeps the sign and bounds the offset to one image width, however far the drag goes.
        // Dragging 30 pixels right from offset 10 gives -20.
        offset_ = std::round(std::fmod(v, w));
        QWidget::update();
    }
    View::mouseMoveEvent(event);
}

void TitleDisplay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        initialMousePosition_ = QPointF(0, 0);
        mouseOffset_ = 0;
        // offset_ is left as the drag set it, so the marquee goes on from there.
        startScrolling();
    }
    View::mouseReleaseEvent(event);
}

void TitleDisplay::setSkinCursorEnabled(bool enabled)
{
    skinCursorEnabled_ = enabled;
    updateTrackingAreas();
}

void TitleDisplay::updateTrackingAreas()
{
    if (!skinCursorEnabled_) {
        stopCursorAnimation();
        window()->setCursor(Qt::ArrowCursor);
    }
}

void TitleDisplay::stopCursorAnimation()
{
    if (cursor)
        cursor->stopAnimation();
}

void TitleDisplay::enterEvent(QEnterEvent* event)
{
    View::enterEvent(event);
    // hasTrackingArea also checks that the cursor exists, which the call through it below relies
    // on.
    if (hasTrackingArea()) {
        stopCursorAnimation();
        cursor->set(this);
    }
}

void TitleDisplay::leaveEvent(QEvent* event)
{
    stopCursorAnimation();
    View::leaveEvent(event);
}

} // namespace kavio
