// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AniCursor.h"
#include "skin/Skin.h"
#include "skin/SkinCursor.h"
#include "skin/View.h"

#include <QPolygonF>
#include <QRegion>

#include <memory>
#include <optional>
#include <vector>

namespace kavio {

// The content view of every skinned window, in its normal and its shaded
// form. It shapes the window to the skin's outline, shows the skin's cursors
// over the title strip (the top 14 pixels) and the body, builds its subviews
// once (setupViews) and reloads their sprites on every skin change
// (reloadSkin). Main thread.
class BaseView : public View, public SkinCursor {
    Q_OBJECT
public:
    static constexpr double kTitleBarHeight = 14;

    // A region of the view whose entering and leaving picks the cursor. The
    // id is "main" (body), "titlebar" (title strip) or empty (an area a
    // subclass adds, such as a resize corner).
    struct TrackingArea {
        QRectF rect;
        QString id;
        bool tracksMoves = false;
    };
    enum class MaskState { Opaque, TransparentNoMask, Shaped };

    explicit BaseView(QWidget* parent = nullptr);

    // Makes a view and runs its setupViews at once.
    template <typename T, typename... Args>
    static T* create(Args&&... args)
    {
        T* view = new T(std::forward<Args>(args)...);
        view->ensureSetUp();
        return view;
    }
    // setupViews runs once: before the view is first shown, put into a
    // window or reloaded (a base constructor can't call a subclass's override).
    void ensureSetUp();

    // The window's outline for the current skin element, in skin pixels of
    // this view; absent or empty means a plain rectangle.
    std::optional<std::vector<QPolygonF>> transparentPoints;
    std::shared_ptr<AniCursor> normalCursor;
    std::shared_ptr<AniCursor> titleBarCursor;
    // While true and the window is not active, the window views draw the
    // dimmed title bar.
    bool dimTitleBarWhenInactive = true;

    bool skinCursorEnabled() const override { return skinCursorEnabled_; }
    void setSkinCursorEnabled(bool enabled) override;

    virtual void setupViews();
    // Shapes the window from transparentPoints at the window's scale. Run
    // when the polygons change; it runs again by itself when the scale changes.
    void updateMask();
    // The skin the view draws from: the one last handed to it, else the
    // built-in skin.
    const Skin& skin() const;
    // Keeps `skin` for the next reloadSkin (none: the built-in skin); the
    // window hands it to each view it shows.
    void setSkin(std::shared_ptr<const Skin> skin);
    // Calls loadSkin with skin() on every direct subview that is Skinnable,
    // in subview order, then redraws. Window views first take their
    // polygons and cursors from skin(), then call this.
    virtual void reloadSkin();
    virtual void stopCursorAnimations();
    // Picks and shows the skin cursor for a pointer at `position` (skin pixels).
    virtual void updateCursor(const QPointF& position);
    // Rebuilds the tracking areas (run on every size change and when
    // skinCursorEnabled is written).
    virtual void updateTrackingAreas();

    const std::vector<TrackingArea>& trackingAreas() const { return trackingAreas_; }
    bool hasTrackingArea() const { return !trackingAreas_.empty(); }
    void addTrackingArea(const TrackingArea& area);

    // The pointer handling behind the Qt events, in skin pixels.
    void pointerMoved(const QPointF& position);
    void pointerLeft(const QPointF& position);
    virtual void mouseEnteredArea(const TrackingArea& area, const QPointF& position);
    virtual void mouseExitedArea(const TrackingArea& area, const QPointF& position);
    void cursorUpdate(const QPointF& position);

    MaskState maskState() const { return maskState_; }
    // The mask given to the window, in the window's pixels.
    QRegion maskRegion() const { return maskRegion_; }

protected:
    bool event(QEvent* event) override;
    void frameChanged() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void scaleChanged() override;
    void setArrowCursor();

private:
    std::shared_ptr<const Skin> skin_;
    bool setUp_ = false;
    bool maskInUse_ = false;
    bool skinCursorEnabled_ = true;
    std::vector<TrackingArea> trackingAreas_;
    std::vector<bool> insideArea_;
    MaskState maskState_ = MaskState::Opaque;
    QRegion maskRegion_;
};

} // namespace kavio
