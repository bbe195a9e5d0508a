// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/BaseView.h"

#include "skin/SkinLoader.h"
#include "skin/Skinnable.h"

#include <QBitmap>
#include <QDragMoveEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kavio {

namespace {
// Runs a skinned window's content view: it cuts the window mask from polygons, passes the skin to
// child widgets and follows the pointer to choose a cursor. Qt's move, enter and leave events are
// turned into skin pixels and compared with the tracking areas, whose enter and exit handlers then
// set or stop cursors. trackingAreas_ and insideArea_ run in parallel, index by index, and are
// rebuilt together on a size change. Setup happens once through ensureSetUp, which the polish
// event and reloadSkin also call, so subviews exist before a skin is handed to them.
bool containsPoint(const QRectF& rect, const QPointF& p)
{
    // The far edges belong to the next area.
    return p.x() >= rect.x() && p.y() >= rect.y() && p.x() < rect.x() + rect.width() &&
           p.y() < rect.y() + rect.height();
}
} // namespace

BaseView::BaseView(QWidget* parent)
    : View(parent)
{
    setMouseTracking(true);
    setAcceptDrops(true);
}

void BaseView::ensureSetUp()
{
    if (setUp_)
        return;
    // Set before the call, so a setupViews that leads back to reloadSkin doesn't run setup a
    // second time.
    setUp_ = true;
    setupViews();
}

void BaseView::setupViews() { }

void BaseView::setSkinCursorEnabled(bool enabled)
{
    skinCursorEnabled_ = enabled;
    updateTrackingAreas();
}

void BaseView::updateMask()
{
    // From here on a scale change rebuilds the mask, since the bitmap is in window pixels.
    maskInUse_ = true;
    QWidget* win = window();
    if (!transparentPoints || transparentPoints->empty()) {
        maskState_ = MaskState::Opaque;
        maskRegion_ = QRegion();
        win->clearMask();
        return;
    }
    QPainterPath path;
    bool anyPoint = false;
    for (const QPolygonF& polygon : *transparentPoints) {
        if (polygon.isEmpty())
            continue;
        anyPoint = true;
        // Open figures: the fill closes them.
        path.moveTo(polygon.front());
        for (qsizetype i = 1; i < polygon.size(); ++i)
            path.lineTo(polygon[i]);
    }
    win->clearMask();
    maskRegion_ = QRegion();
    // Polygons were given but all are empty: the window stays unmasked, yet the state differs from
    // Opaque.
    if (!anyPoint) {
        maskState_ = MaskState::TransparentNoMask;
        return;
    }
    // With the winding rule, overlapping polygons of the same direction merge; the default
    // odd-even rule would punch holes where they overlap.
    path.setFillRule(Qt::WindingFill);
    // The polygons are relative to this view but the mask covers the whole window, so the view's
    // offset is added, before scaling and thus in window pixels.
    const QPoint offset = win == this ? QPoint(0, 0) : mapTo(win, QPoint(0, 0));
    // A bitmap needs at least one pixel each way to be painted on.
    QBitmap bitmap(win->size().expandedTo(QSize(1, 1)));
    bitmap.fill(Qt::color0);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(offset);
        painter.scale(scale(), scale());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawPath(path);
    }
    maskRegion_ = QRegion(bitmap);
    maskState_ = MaskState::Shaped;
    win->setMask(maskRegion_);
}

void BaseView::scaleChanged()
{
    if (maskInUse_)
        updateMask();
}

const Skin& BaseView::skin() const { return skin_ ? *skin_ : *SkinLoader::builtIn(); }

void BaseView::setSkin(std::shared_ptr<const Skin> skin) { skin_ = std::move(skin); }

void BaseView::reloadSkin()
{
    ensureSetUp();
    const Skin& current = skin();
    for (QObject* child : children()) {
        if (auto* skinnable = dynamic_cast<Skinnable*>(child))
            skinnable->loadSkin(current);
    }
    update();
}

void BaseView::stopCursorAnimations()
{
    if (normalCursor)
        normalCursor->stopAnimation();
    if (titleBarCursor)
        titleBarCursor->stopAnimation();
}

void BaseView::updateCursor(const QPointF& position)
{
    stopCursorAnimations();
    const bool shaded = frame().height() == kTitleBarHeight;
    // A view 14 high is all title strip and uses the normal cursor throughout; a taller one uses
    // the title cursor for its top strip.
    const std::shared_ptr<AniCursor>& chosen = shaded || position.y() > kTitleBarHeight ? normalCursor : titleBarCursor;
    if (chosen)
        chosen->set(this);
}

void BaseView::setArrowCursor() { window()->setCursor(Qt::ArrowCursor); }

void BaseView::addTrackingArea(const TrackingArea& area)
{
    trackingAreas_.push_back(area);
    insideArea_.push_back(false);
}

void BaseView::updateTrackingAreas()
{
    // Every area starts again as not entered, so the next pointer move inside one fires its enter
    // handler and picks the cursor.
    trackingAreas_.clear();
    insideArea_.clear();
    if (!skinCursorEnabled_) {
        stopCursorAnimations();
        setArrowCursor();
        return;
    }
    const double w = frame().width();
    const double h = frame().height();
    if (h == kTitleBarHeight) {
        addTrackingArea({bounds(), QStringLiteral("titlebar"), false});
    } else {
        addTrackingArea({QRectF(0, kTitleBarHeight, w, h - kTitleBarHeight), QStringLiteral("main"), true});
        addTrackingArea({QRectF(0, 0, w, kTitleBarHeight), QStringLiteral("titlebar"), true});
    }
}

void BaseView::mouseEnteredArea(const TrackingArea& area, const QPointF& position)
{
    if (area.id == u"main" || area.id == u"titlebar")
        updateCursor(position);
    else
        stopCursorAnimations();
}

void BaseView::mouseExitedArea(const TrackingArea& area, const QPointF& position)
{
    stopCursorAnimations();
    // Leaving an extra area, such as a resize corner, puts back the cursor of the area beneath it.
    if (area.id.isEmpty())
        updateCursor(position);
    if (!containsPoint(bounds(), position))
        setArrowCursor();
}

void BaseView::cursorUpdate(const QPointF& position)
{
    if (skinCursorEnabled_) {
        updateCursor(position);
    } else {
        stopCursorAnimations();
        setArrowCursor();
    }
}

void BaseView::pointerMoved(const QPointF& position)
{
    // Leaving comes before entering, so the new area's cursor wins.
    for (std::size_t i = 0; i < trackingAreas_.size(); ++i) {
        if (insideArea_[i] && !containsPoint(trackingAreas_[i].rect, position)) {
            insideArea_[i] = false;
            // A copy, because the handler may rebuild the list and leave a reference dangling; for
            // the same reason the index is checked again afterwards.
            const TrackingArea area = trackingAreas_[i];
            mouseExitedArea(area, position);
            if (i >= trackingAreas_.size())
                return;
        }
    }
    for (std::size_t i = 0; i < trackingAreas_.size(); ++i) {
        if (!insideArea_[i] && containsPoint(trackingAreas_[i].rect, position)) {
            insideArea_[i] = true;
            const TrackingArea area = trackingAreas_[i];
            mouseEnteredArea(area, position);
            if (i >= trackingAreas_.size())
                return;
        }
    }
}

void BaseView::pointerLeft(const QPointF& position)
{
    for (std::size_t i = 0; i < trackingAreas_.size(); ++i) {
        if (insideArea_[i]) {
            insideArea_[i] = false;
            const TrackingArea area = trackingAreas_[i];
            mouseExitedArea(area, position);
            if (i >= trackingAreas_.size())
                return;
        }
    }
}

bool BaseView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        ensureSetUp();
        break;
    case QEvent::ParentChange: {
        const bool handled = View::event(event);
        // Runs after the base class has handled the new parent; reloadSkin also does the setup if
        // it hasn't happened yet.
        reloadSkin();
        return handled;
    }
    default:
        break;
    }
    return View::event(event);
}

void BaseView::frameChanged() { updateTrackingAreas(); }

void BaseView::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved(skinPosition(event));
    View::mouseMoveEvent(event);
}

void BaseView::enterEvent(QEnterEvent* event)
{
    pointerMoved(toSkin(event->position()));
    View::enterEvent(event);
}

void BaseView::leaveEvent(QEvent* event)
{
    // A leave event carries no position, so the global cursor position is mapped back into the
    // view.
    pointerLeft(toSkin(mapFromGlobal(QCursor::pos()).toPointF()));
    View::leaveEvent(event);
}

void BaseView::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void BaseView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace kavio
