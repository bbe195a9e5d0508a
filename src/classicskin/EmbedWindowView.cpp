// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/EmbedWindowView.h"

#include "classicskin/ControlNames.h"
#include "classicskin/EmbedWindow.h"
#include "classicskin/SkinnedTitleBar.h"
#include "skin/PlaylistMapper.h"

#include <QPainter>

#include <cmath>

namespace kavio {

// Paints a window frame out of skin pieces and keeps one supplied view inside it. reloadSkin()
// loads the pieces into skinMapper, layoutContent() places the close button and the content for
// the current size, and draw() paints background, title bar and borders. Positions are unscaled;
// scale() is applied here only to place an ordinary widget. A new title or size remakes the title
// images, whose width drawTitleBar() uses to divide the bar.
EmbedWindowView::EmbedWindowView(QWidget* parent)
    : ResizeHandleView(parent)
    , closeButton(new Button(this))
{
}

void EmbedWindowView::setupViews()
{
    ControlNames::name(closeButton, ControlNames::Control::close);
    // The position is provisional; layoutContent() moves the button to the right edge.
    closeButton->setFrame(0, 0, 9, 9);
    // A QPointer becomes null when the view is destroyed, so a late call of the action does
    // nothing.
    QPointer<EmbedWindowView> self(this);
    closeButton->action = [self](Button*) {
        if (self)
            SkinnedTitleBar::hideWindow(self);
    };
    closeButton->raise();
    closeButton->show();
}

void EmbedWindowView::setContentView(QWidget* view)
{
    QWidget* previous = contentView_;
    contentView_ = view;
    // The old view is released only while it is still a child of this one; if it has been given
    // another parent, hiding it would take it away from there. It is not deleted, so without a
    // parent its lifetime is up to whoever holds it.
    if (previous && previous->parentWidget() == this) {
        previous->hide();
        previous->setParent(nullptr);
    }
    if (!view)
        return;
    view->setParent(this);
    // The close button stays above the framed view.
    closeButton->raise();
    // QWidget::setParent() hides the widget, so it has to be shown again.
    view->show();
    layoutContent();
}

void EmbedWindowView::setFrameTitle(const std::optional<QString>& title)
{
    frameTitle_ = title;
    skinMapper.title = title;
    if (title) {
        skinMapper.makeTitleImages();
    } else {
        // With both images empty, drawTitleBar() measures a width of 0 and leaves out the text
        // area.
        skinMapper.activeTitle = QImage();
        skinMapper.inactiveTitle = QImage();
    }
    update();
}

// A 19 by 19 square that stops 1 short of the right and bottom edges.
QRectF EmbedWindowView::resizeHandleRect() const { return {frame().width() - 20, frame().height() - 20, 19, 19}; }

void EmbedWindowView::layoutContent()
{
    const double w = frame().width();
    const double h = frame().height();
    closeButton->setFrame(w - 11, 3, 9, 9);
    if (contentView_) {
        // Leaves 11 at the left, 8 at the right, 20 at the top and 14 at the bottom for the frame.
        // A 275 by 116 frame gives the content 256 by 82.
        const QRectF r(11, 20, w - 19, h - 34);
        // A SkinWidget is given the unscaled rectangle. Another widget needs it scaled and
        // rounded, with a negative size raised to 0 when the frame is smaller than its borders.
        if (auto* skinned = qobject_cast<SkinWidget*>(contentView_.data()))
            skinned->setFrame(r);
        else
            contentView_->setGeometry(QRectF(r.topLeft() * scale(), QSizeF(std::max(0.0, r.width()) * scale(),
                                                                           std::max(0.0, r.height()) * scale()))
                                          .toRect());
    }
    // Four fixed title bar pieces of 25 each leave w - 100 for the title.
    skinMapper.maxWidth = w - 100;
    skinMapper.makeTitleImages();
}

void EmbedWindowView::frameChanged()
{
    layoutContent();
    ResizeHandleView::frameChanged();
}

void EmbedWindowView::reloadSkin()
{
    // The mapper is loaded first because the title images and the pressed image of the close
    // button come from it.
    skinMapper.loadSkin(skin());
    skinMapper.makeTitleImages();
    closeButton->pressedImage = skinMapper.closeButtonPressed;
    closeButton->updateImages();
    backgroundColor = skin().playlistParams().backgroundColor;
    update();
    normalCursor = skin().cursor(QStringLiteral("Normal"));
    titleBarCursor = skin().cursor(QStringLiteral("TitleBar"));
    closeButton->setAniCursor(skin().cursor(QStringLiteral("PClose")));
    resizeCursor = skin().cursor(QStringLiteral("PSize"));
    ResizeHandleView::reloadSkin();
}

bool EmbedWindowView::event(QEvent* event)
{
    if (SkinnedTitleBar::isActivationEvent(event))
        update();
    return ResizeHandleView::event(event);
}

bool EmbedWindowView::isDimmed() const { return SkinnedTitleBar::isDimmed(this); }

void EmbedWindowView::draw(QPainter& painter)
{
    painter.fillRect(bounds(), backgroundColor);
    drawTitleBar(painter);
    drawFrameBorders(painter);
}

void EmbedWindowView::drawTitleBar(QPainter& painter) const
{
    const bool dimmed = isDimmed();
    const EmbedWindowMapper& m = skinMapper;
    const Sprite& filler = dimmed ? m.rightMiddleInactiveTitleBarImage : m.rightMiddleTitleBarImage;
    const double w = frame().width();

    const int tw = m.activeTitle.isNull() ? 0 : m.activeTitle.width();
    // Rounds the title width up to whole pieces of 25: a width of 80 gives 104 - 4 = 100, and no
    // title gives 0.
    int area = (tw + 24) - (tw + 24) % 25;
    if (area > w - 100)
        area = static_cast<int>(w - 100);
    // What the title leaves is split into n whole fillers and a rest r. With w = 290 and a text
    // area of 100, free is 90, so n is 3 and r is 15.
    const double free = w - 100 - area;
    const int n = static_cast<int>(free / 25);
    const int r = static_cast<int>(std::fmod(free, 25));

    // Draws half of the fillers and moves x past them. An odd filler is split into 12 on the left
    // and 13 on the right: for n = 3 the sides take 12 + 25 and 13 + 25, together 75.
    const auto fillers = [&](double& x, int oddWidth) {
        if (n < 1)
            return;
        if (n % 2 != 0) {
            filler.draw(painter, QRectF(x, 0, oddWidth, 20));
            x += oddWidth;
        }
        for (int i = 0; i < n / 2; ++i, x += 25)
            filler.draw(painter, QPointF(x, 0));
    };

    double x = 0;
    (dimmed ? m.leftInactiveTitleBarImage : m.leftTitleBarImage).draw(painter, QPointF(0, 0));
    x = 25;
    fillers(x, 12);
    (dimmed ? m.leftMiddleInactiveTitleBarImage : m.leftMiddleTitleBarImage).draw(painter, QPointF(x, 0));
    x += 25;
    if (area > 24) {
        const double x0 = x;
        const Sprite& textBg = dimmed ? m.textBgInactiveTitleBarImage : m.textBgTitleBarImage;
        for (int i = 0; i < area / 25; ++i, x += 25)
            textBg.draw(painter, QPointF(x, 0));
        const QImage& titleImage = dimmed ? m.inactiveTitle : m.activeTitle;
        if (!titleImage.isNull()) {
            // Centres the title, moved right by 1 unless it fills the area exactly: 80 in 100
            // starts at 11.
            const int h = (area - tw) / 2 + (area != tw ? 1 : 0);
            painter.drawImage(QPointF(x0 + h, 4), titleImage);
        }
    }
    (dimmed ? m.rightLeftInactiveTitleBarImage : m.rightLeftTitleBarImage).draw(painter, QPointF(x, 0));
    x += 25;
    fillers(x, 13);
    if (r >= 1) {
        filler.draw(painter, QRectF(x, 0, r, 20));
        x += r;
    }
    (dimmed ? m.rightInactiveTitleBarImage : m.rightTitleBarImage).draw(painter, QPointF(x, 0));
}

void EmbedWindowView::drawFrameBorders(QPainter& painter) const
{
    const EmbedWindowMapper& m = skinMapper;
    const double w = frame().width();
    const double h = frame().height();
    double y = 20;
    // The title bar takes 20, and the small side piece (24) and the bottom row (14) take 38. A
    // height of 130 leaves 72: two pieces of 29 and a rest of 14.
    const double span = h - 20 - 38;
    const int full = static_cast<int>(std::floor(span / 29));
    for (int i = 0; i < full; ++i, y += 29) {
        m.leftMiddleBigImage.draw(painter, QPointF(0, y));
        m.rightMiddleBigImage.draw(painter, QPointF(w - 8, y));
    }
    const double rest = std::fmod(span, 29);
    if (rest > 0) {
        m.leftMiddleBigImage.draw(painter, QRectF(0, y, 11, rest));
        m.rightMiddleBigImage.draw(painter, QRectF(w - 8, y, 8, rest));
        y += rest;
    }
    m.leftMiddleSmallImage.draw(painter, QPointF(0, y));
    m.rightMiddleSmallImage.draw(painter, QPointF(w - 8, y));
    y += 24;

    m.bottomLeftImage.draw(painter, QPointF(0, y));
    double x = 125;
    // The two bottom corners take 125 each. A width of 290 leaves 40, which is one piece of 25 and
    // a rest of 15.
    const int pieces = static_cast<int>(std::floor((w - 250) / 25));
    for (int i = 0; i < pieces; ++i, x += 25)
        m.bottomMiddleImage.draw(painter, QPointF(x, y));
    const double bottomRest = std::fmod(w - 250, 25);
    if (bottomRest > 0) {
        m.bottomMiddleImage.draw(painter, QRectF(x, y, bottomRest, 14));
        x += bottomRest;
    }
    m.bottomRightImage.draw(painter, QPointF(x, y));

    // Drawn last, so that it covers part of the bottom right corner piece. A view outside an
    // EmbedWindow fails the cast and gets no box.
    const auto* win = qobject_cast<const EmbedWindow*>(window());
    if (win && win != static_cast<const QWidget*>(this) && !win->canResize)
        m.notResizableWindowRightBox.draw(painter, QPointF(x + 112, y + 2));
}

} // namespace kavio
