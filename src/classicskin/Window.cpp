// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/Window.h"

#include "classicskin/ClassicSkinAccessibility.h"
#include "classicskin/QtWindowSystem.h"
#include "classicskin/WindowPressMonitor.h"
#include "classicskin/WindowRecords.h"
#include "skin/BaseView.h"
#include "skin/SkinAccessibility.h"
#include "skin/SkinWidget.h"
#include "skin/SkinnedWindowRegistry.h"
#include "skin/View.h"

#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>

namespace kavio {

namespace {
// The frames the docking is tested on while several windows change size in
// turn; null when none is running. Main thread only.
const std::map<const Window*, ScreenRect>* dockingFrames = nullptr;
} // namespace

Window::Window(WindowSystem* system, bool isMain)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::NoDropShadowWindowHint)
    , system_(system ? system : &QtWindowSystem::instance())
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    SkinnedWindowRegistry::instance().add(this, isMain);
    // Screen readers see the window and its skinned controls.
    ClassicSkinAccessibility::install();
    // Every left press of the program that lands in the window reaches
    // mouseDownMonitored before it is delivered.
    WindowPressMonitor::install();
}

Window::~Window()
{
    // Leaves the registry while it is still a Window, so no list ever
    // hands out a half-destroyed one.
    SkinnedWindowRegistry::instance().remove(this);
}

std::vector<Window*> Window::allWindows()
{
    std::vector<Window*> out;
    for (QWidget* widget : SkinnedWindowRegistry::instance().windows()) {
        auto* w = qobject_cast<Window*>(widget);
        if (w && w->isShownOnScreen())
            out.push_back(w);
    }
    return out;
}

bool Window::isShownOnScreen() const { return waitingToShow_ || system_->isShown(this); }

bool Window::isDrawnOnScreen() const { return system_->isShown(this) && !system_->isCovered(this); }

bool Window::isKeyWindow() const { return system_->isKeyWindow(this); }

void Window::setDesktopTitle(const QString& title)
{
    const bool changed = title != desktopTitle_;
    desktopTitle_ = title;
    applyDesktopTitle();
    if (changed)
        SkinAccessibility::nameChanged(this);
}

void Window::applyDesktopTitle()
{
    // The window-system window is made when the widget first shows and
    // takes the widget's title then: the desktop title is put back on it
    // then and after every change of the widget's title.
    QWindow* handle = windowHandle();
    if (!handle)
        return;
    const QString title = desktopTitle_.isEmpty() ? windowTitle() : desktopTitle_;
    if (handle->title() != title)
        handle->setTitle(title);
}

void Window::applyFrame() { system_->setFrame(this, frame_); }

void Window::setFrame(const ScreenRect& frame)
{
    frame_ = frame;
    applyFrame();
}

void Window::setFrameOrigin(const QPointF& origin)
{
    frame_.setOrigin(origin);
    applyFrame();
}

void Window::setFrameTopLeftPoint(const QPointF& topLeft)
{
    frame_.x = topLeft.x();
    frame_.y = topLeft.y() - frame_.height;
    applyFrame();
}

void Window::setContentSize(const QSizeF& size)
{
    if (nonScaledFrameSize.width() == 0 && nonScaledFrameSize.height() == 0)
        nonScaledFrameSize = size;
    const double top = frame_.maxY();
    frame_.setSize(size);
    frame_.y = top - size.height();
    applyFrame();
    if (contentView_) {
        const int s = contentView_->scale();
        contentView_->setFrame(0, 0, size.width() / s, size.height() / s);
    }
}

QSizeF Window::defaultContentSize() const { return WindowRecords::defaultSize(windowIdentifier()); }

void Window::setUnshadedSize(const QSizeF& size)
{
    nonScaledFrameSize = size;
    if (shaded_)
        return;
    const int s = scale();
    setContentSizeMovingDockedWindows(QSizeF(s * size.width(), s * size.height()));
}

void Window::setContentSizeMovingDockedWindows(const QSizeF& size)
{
    temporaryFrame = ScreenRect(frame_.origin(), size);
    moveDockedWindows();
    setContentSize(size);
    clearTemporaryFrames();
}

void Window::clearTemporaryFrames()
{
    for (Window* w : allWindows())
        w->temporaryFrame.reset();
    temporaryFrame.reset();
}

void Window::setContentView(SkinWidget* view)
{
    if (contentView_) {
        // The old view may be the one whose event led here: it goes later.
        contentView_->hide();
        contentView_->deleteLater();
        contentView_ = nullptr;
    }
    if (!view)
        return;
    if (auto* skinned = qobject_cast<BaseView*>(view))
        skinned->setSkin(skin_);
    view->setParent(this);
    contentView_ = view;
    const int s = scale();
    view->setScale(s);
    view->setFrame(0, 0, frame_.width / s, frame_.height / s);
    view->show();
}

void Window::setSkin(std::shared_ptr<const Skin> skin)
{
    skin_ = std::move(skin);
    if (auto* skinned = qobject_cast<BaseView*>(contentView_.data())) {
        skinned->setSkin(skin_);
        skinned->reloadSkin();
    }
    skinChanged();
}

void Window::setShaded(bool shaded)
{
    shaded_ = shaded;
    applyShade();
}

void Window::applyShade()
{
    setContentView(nullptr);
    const int s = scale();
    const std::optional<double> strip = shadeWidth();
    const double width = !strip ? frame_.width : s * (shaded_ ? *strip : nonScaledFrameSize.width());
    temporaryFrame = ScreenRect(frame_.origin(),
                                QSizeF(width, s * (shaded_ ? kTitleHeight : nonScaledFrameSize.height())));
    moveDockedWindows();
    const double top = frame_.maxY();
    setContentSize(temporaryFrame->size());
    setFrameTopLeftPoint(QPointF(frame_.x, top));
    clearTemporaryFrames();
    setContentView(shaded_ ? makeShadeView() : makeMainView());
    if (shadeHandler)
        shadeHandler(contentView_);
}

void Window::setDoubleSized(bool doubleSized)
{
    doubleSized_ = doubleSized;
    if (!supportsDoubleSize() || !contentView_)
        return;
    const int s = doubleSized ? 2 : 1;
    const std::optional<double> strip = shaded_ ? shadeWidth() : std::nullopt;
    temporaryFrame = ScreenRect(frame_.origin(), QSizeF(s * strip.value_or(nonScaledFrameSize.width()),
                                                        s * (shaded_ ? kTitleHeight : nonScaledFrameSize.height())));
    moveDockedWindows();
    contentView_->setScale(s);
    setContentSize(temporaryFrame->size());
    contentView_->update();
    clearTemporaryFrames();
}

void Window::setDoubleSized(const std::vector<Window*>& windows, bool doubleSized)
{
    std::map<const Window*, ScreenRect> frames;
    for (Window* w : allWindows())
        frames.emplace(w, w->frame());
    struct Scope {
        explicit Scope(const std::map<const Window*, ScreenRect>* f) { dockingFrames = f; }
        ~Scope() { dockingFrames = nullptr; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    } scope(&frames);
    for (Window* w : windows)
        if (w && w->supportsDoubleSize() && w->doubleSized() != doubleSized)
            w->setDoubleSized(doubleSized);
}

void Window::setAlwaysOnTop(bool onTop)
{
    alwaysOnTop_ = onTop;
    system_->setAlwaysOnTop(this, onTop);
}

void Window::setIsVisible(bool visible)
{
    waitingToShow_ = false;
    system_->setVisible(this, visible);
    if (hiddenHandler)
        hiddenHandler(visible);
}

void Window::setIsVisibleSilently(bool visible)
{
    waitingToShow_ = false;
    system_->setVisible(this, visible);
}

bool Window::showIfWaiting()
{
    if (!waitingToShow_)
        return false;
    setIsVisibleSilently(true);
    return true;
}

void Window::keepOnScreen()
{
    const std::vector<ScreenInfo> screens = system_->screens();
    const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                      [this](const ScreenInfo& s) { return s.frame.intersects(frame_); });
    if (onScreen)
        return;
    const auto nearest = SnapUtil::nearestScreen(frame_, screens);
    if (!nearest)
        return;
    const ScreenRect& v = screens[*nearest].visibleFrame;
    const double x = std::max(v.minX(), std::min(v.maxX() - frame_.width, frame_.x));
    const double y = std::max(v.minY(), std::min(v.maxY() - frame_.height, frame_.y));
    setFrameOrigin(QPointF(x, y));
}

void Window::snapFrame()
{
    if (!temporaryFrame)
        return;
    for (const QPointer<Window>& w : visibleWindows) {
        if (!w)
            continue;
        const QPointF before = temporaryFrame->origin();
        temporaryFrame->setOrigin(snapUtil.snap(*temporaryFrame, w->frame()));
        if (temporaryFrame->origin() != before)
            break;
    }
}

void Window::moveDockedWindows()
{
    if (!temporaryFrame)
        return;
    std::vector<Window*> others;
    for (Window* w : allWindows()) {
        if (w != this) {
            others.push_back(w);
            w->temporaryFrame = w->frame();
        }
    }
    const double dx = temporaryFrame->width - frame_.width;
    const double dy = temporaryFrame->height - frame_.height;

    // Docked now, and already before a change of several windows began: an
    // edge an earlier change of the batch moved onto a window that only
    // overlapped another makes no docking. A window not shown when the batch
    // began has no earlier frame: its own stands in.
    const auto earlierFrame = [](const Window* w) {
        if (dockingFrames) {
            const auto found = dockingFrames->find(w);
            if (found != dockingFrames->end())
                return found->second;
        }
        return w->frame();
    };
    const auto isDocked = [&earlierFrame](const Window* a, const Window* b, bool horizontal) {
        return SnapUtil::isDocked(a->frame(), b->frame(), horizontal) &&
               SnapUtil::isDocked(earlierFrame(a), earlierFrame(b), horizontal);
    };
    // Every window of the chain hanging from this window's edge, in the order
    // of `others`; the tests use the frames before any move.
    const auto chain = [&](bool horizontal) {
        std::vector<Window*> docked;
        const auto contains = [&docked](Window* w) {
            return std::find(docked.begin(), docked.end(), w) != docked.end();
        };
        for (Window* w : others)
            if (isDocked(w, this, horizontal))
                docked.push_back(w);
        for (bool added = !docked.empty(); added;) {
            added = false;
            for (Window* w : others) {
                if (contains(w))
                    continue;
                const bool hangs = std::any_of(docked.begin(), docked.end(),
                                               [&](Window* d) { return isDocked(w, d, horizontal); });
                if (hangs) {
                    docked.push_back(w);
                    added = true;
                }
            }
        }
        return docked;
    };
    const std::vector<Window*> below = chain(false);
    for (Window* w : below)
        w->temporaryFrame->y -= dy;
    const std::vector<Window*> right = chain(true);
    for (Window* w : right)
        w->temporaryFrame->x += dx;
    for (Window* w : below)
        w->setFrameOrigin(w->temporaryFrame->origin());
    for (Window* w : right)
        w->setFrameOrigin(w->temporaryFrame->origin());
}

void Window::orderAllFront()
{
    visibleWindows.clear();
    for (Window* w : allWindows())
        if (w != this)
            visibleWindows.emplace_back(w);
    for (const QPointer<Window>& w : visibleWindows)
        if (w)
            system_->orderFront(w);
    system_->makeKeyAndOrderFront(this);
}

void Window::mouseDown(const QPointF& location, int clickCount)
{
    initialMouseLocation = location;
    const double strip = doubleSized_ ? 2 * kTitleHeight : kTitleHeight;
    if (clickCount == 2 && location.y() >= frame_.height - strip && location.y() <= frame_.height) {
        // Only a window with a shade mode rolls up; the probe view is dropped.
        if (std::unique_ptr<SkinWidget>(makeShadeView())) {
            setShaded(!shaded_);
            return;
        }
    }
    orderAllFront();
}

void Window::mouseDragged(const QPointF& pointer, bool shiftHeld)
{
    if (!initialMouseLocation)
        return;
    temporaryFrame = frame_;
    for (const QPointer<Window>& w : visibleWindows)
        if (w)
            w->temporaryFrame = w->frame();
    // The origin follows the pointer at the press offset; the widget's
    // geometry of the moment may lag behind what was asked.
    temporaryFrame->setOrigin(pointer - *initialMouseLocation);

    const std::vector<ScreenInfo> screens = system_->screens();
    for (const ScreenInfo& s : screens) {
        if (s.visibleFrame.contains(temporaryFrame->origin())) {
            // Never above the top of the visible area.
            if (temporaryFrame->maxY() >= s.visibleFrame.maxY())
                temporaryFrame->y = frame_.y;
            break;
        }
    }
    if (!shiftHeld) {
        temporaryFrame->setOrigin(snapUtil.snapToScreen(*temporaryFrame, screens));
        snapFrame();
    }
    for (Window* w : allWindows()) {
        // A window shown during the drag has no frame worked out: it stays.
        if (w->temporaryFrame && w->frame().origin() != w->temporaryFrame->origin())
            w->setFrameOrigin(w->temporaryFrame->origin());
    }
}

void Window::mouseUp()
{
    initialMouseLocation.reset();
    clearTemporaryFrames();
    visibleWindows.clear();
}

void Window::mouseDownMonitored(QWidget* hit)
{
    if (!hit || qobject_cast<View*>(hit))
        return; // A skinned view: the window's own press handling runs.
    orderAllFront();
}

void Window::keyStatusChanged()
{
    if (contentView_)
        contentView_->update();
}

namespace {
// The press location in window coordinates of the screen frame (y up).
QPointF windowLocation(const QMouseEvent* event, double height)
{
    return {event->position().x(), height - event->position().y()};
}
} // namespace

void Window::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    mouseDown(windowLocation(event, frame_.height), 1);
}

void Window::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    mouseDown(windowLocation(event, frame_.height), 2);
}

void Window::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    mouseDragged(system_->toScreenFrame(event->globalPosition()), event->modifiers() & Qt::ShiftModifier);
}

void Window::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    mouseUp();
}

void Window::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        keyStatusChanged();
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        applyDesktopTitle();
}

void Window::showEvent(QShowEvent* event)
{
    // Before the window is mapped, and once more when it is.
    if (!showsInTaskbar())
        system_->setSkipTaskbar(this);
    applyDesktopTitle();
    QWidget::showEvent(event);
}

} // namespace kavio
