// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ScreenRect.h"
#include "classicskin/SnapUtil.h"
#include "skin/Skin.h"
#include "skin/SkinWidget.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavio {

class WindowSystem;

// The base of every skinned window: a frameless top-level widget whose whole
// look is its content view (a skinned view the concrete class builds). It
// drags by any point no control claims, snapping to the screen edges and to
// the other visible skinned windows (Shift switches snapping off); a click
// raises every visible skinned window with the clicked one on top and
// active; it rolls up into its 14-pixel shade strip keeping its top-left
// corner, doubles its size, stays on top on request, and moves the windows
// docked below or to the right of it with its edges when its size changes.
//
// Geometry is kept in the y-up screen frame (ScreenRect); the frame asked of
// the window system is the model, never read back from the widget. Main
// thread only.
class Window : public QWidget {
    Q_OBJECT
public:
    // Height of the title strip and of a shaded window, at scale 1.
    static constexpr double kTitleHeight = 14;

    // The window joins the program's registry of skinned windows; `isMain`
    // marks the application's main window there.
    explicit Window(WindowSystem* system = nullptr, bool isMain = false);
    ~Window() override;

    // The fixed identifier of the window kind, matched against the saved
    // window records.
    virtual QString windowIdentifier() const = 0;
    virtual bool supportsDoubleSize() const { return true; }
    // Whether the window shows in the taskbar; only the main window does.
    virtual bool showsInTaskbar() const { return false; }
    // A new content view for the normal mode (owned by the caller).
    virtual SkinWidget* makeMainView() = 0;
    // A new content view for the shade mode, or null for a window without one.
    virtual SkinWidget* makeShadeView() = 0;
    // The width of the shade strip at scale 1 when it is fixed whatever the
    // unshaded width; none when shading keeps the width.
    virtual std::optional<double> shadeWidth() const { return std::nullopt; }
    // The content size the window takes when no saved size is used.
    virtual QSizeF defaultContentSize() const;

    // The skinned windows in creation order (the registry's order) that are
    // shown (visible and not minimised).
    static std::vector<Window*> allWindows();

    WindowSystem& windowSystem() const { return *system_; }
    SkinWidget* contentView() const { return contentView_; }
    // The skin the window's views draw from (none: the built-in skin). Each
    // content view the window shows is handed it; setting it reloads the
    // current view.
    const std::shared_ptr<const Skin>& skin() const { return skin_; }
    void setSkin(std::shared_ptr<const Skin> skin);
    ScreenRect frame() const { return frame_; }
    // The scale the content is drawn at: 2 at double size, else 1.
    int scale() const { return supportsDoubleSize() && doubleSized_ ? 2 : 1; }

    void setFrameOrigin(const QPointF& origin);
    void setFrameTopLeftPoint(const QPointF& topLeft);
    void setFrame(const ScreenRect& frame);
    // Sets the size keeping the top-left corner; the first size ever set is
    // the unshaded size at scale 1 (nonScaledFrameSize).
    virtual void setContentSize(const QSizeF& size);
    // Changes the unshaded size at scale 1; an unshaded window takes it at
    // once at its scale, keeping its top-left corner and moving the windows
    // docked along its bottom and right edges with them.
    void setUnshadedSize(const QSizeF& size);

    bool isShaded() const { return shaded_; }
    // Every assignment runs the shade change (a fresh content view).
    virtual void setShaded(bool shaded);
    bool alwaysOnTop() const { return alwaysOnTop_; }
    void setAlwaysOnTop(bool onTop);
    bool doubleSized() const { return doubleSized_; }
    void setDoubleSized(bool doubleSized);
    // Switches double size on every window of `windows` that supports it and
    // is not at `doubleSized` yet, one after the other. Only windows docked
    // already before the first change follow a window's edges: one that
    // merely overlaps another is never picked up because an earlier change
    // moved an edge onto its own, so switching on and off again puts every
    // window back where it was.
    static void setDoubleSized(const std::vector<Window*>& windows, bool doubleSized);

    // Shows or hides the window and tells hiddenHandler.
    void setIsVisible(bool visible);
    // Shows or hides the window without telling hiddenHandler.
    void setIsVisibleSilently(bool visible);
    // Marks the window to be shown later by showIfWaiting(): until then it
    // counts as shown (isShownOnScreen, its record, the docking and the
    // toggles that follow it) though nothing of it is on the screen yet.
    // Any setIsVisible() or setIsVisibleSilently() ends the wait.
    void showLater() { waitingToShow_ = true; }
    // Shows a window marked by showLater(), without telling hiddenHandler;
    // false when it wasn't waiting.
    bool showIfWaiting();
    bool isWaitingToShow() const { return waitingToShow_; }
    bool isShownOnScreen() const;
    // Shown and not hidden behind other windows: something of it can be
    // seen, so what moves in it is worth drawing.
    bool isDrawnOnScreen() const;
    bool isKeyWindow() const;

    // The title the desktop shows for the window (task bar, window list,
    // pager), kept on the window-system window whenever it exists, and the
    // name screen readers read for it. The widget's own title stays the
    // name the windows menu lists it by; an empty desktop title leaves the
    // widget's title to the desktop and the readers.
    void setDesktopTitle(const QString& title);
    const QString& desktopTitle() const { return desktopTitle_; }

    // Moves a window that lies on no screen into the nearest screen's
    // visible area; a window at least partly on a screen stays.
    virtual void keepOnScreen();
    // Snaps temporaryFrame against the other visible windows during a drag.
    virtual void snapFrame();
    // Moves the windows docked along the bottom and right edges for the
    // coming size in temporaryFrame (the frame still has the old size). The
    // docking is tested on the current frames; while setDoubleSized(windows,
    // ...) runs, a window must also have been docked in the frames it took
    // before its first change.
    virtual void moveDockedWindows();

    // The pointer handling in the screen frame: a left press at `location`
    // (window coordinates, y up from the bottom-left corner), a drag to the
    // global pointer position `pointer`, the release.
    virtual void mouseDown(const QPointF& location, int clickCount);
    void mouseDragged(const QPointF& pointer, bool shiftHeld);
    virtual void mouseUp();
    // A left press anywhere in the program that lands in this window: raises
    // the windows when a control (anything but a skinned view) takes it.
    void mouseDownMonitored(QWidget* hit);
    // The window became or stopped being the active one: the content view
    // redraws (title bars dim). Window classes also switch the title-bar
    // buttons' inactive flag here.
    virtual void keyStatusChanged();

    std::function<void(SkinWidget*)> shadeHandler;
    std::function<void(bool)> hiddenHandler;

    // Where the last left press was, in window coordinates; none while no
    // drag is in progress.
    std::optional<QPointF> initialMouseLocation;
    // The frame being worked out during a drag or a size change; none when idle.
    std::optional<ScreenRect> temporaryFrame;
    // The other visible skinned windows, collected when a press starts an
    // interaction.
    std::vector<QPointer<Window>> visibleWindows;
    // The unshaded content size at scale 1.
    QSizeF nonScaledFrameSize{0, 0};
    const SnapUtil snapUtil{20};

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    void applyShade();
    // Runs after a new skin was handed to the window and its view.
    virtual void skinChanged() { }
    void setContentView(SkinWidget* view);
    // Sets the size keeping the top-left corner and moves the windows
    // docked along the bottom and right edges with them.
    void setContentSizeMovingDockedWindows(const QSizeF& size);
    // Raises the other shown windows, then this one as the active window.
    void orderAllFront();

private:
    void applyFrame();
    void applyDesktopTitle();
    void clearTemporaryFrames();

    WindowSystem* system_;
    ScreenRect frame_;
    QPointer<SkinWidget> contentView_;
    std::shared_ptr<const Skin> skin_;
    bool shaded_ = false;
    bool alwaysOnTop_ = false;
    bool doubleSized_ = false;
    bool waitingToShow_ = false;
    QString desktopTitle_;
};

} // namespace kavio
