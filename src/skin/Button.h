// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/ControlCursor.h"
#include "skin/SkinCursor.h"
#include "skin/SkinWidget.h"
#include "skin/Sprite.h"

#include <functional>
#include <memory>

namespace kavio {

// The push button of the skinned windows (title-bar, transport and toggle
// buttons). It draws only the sprite its owner gave it for its state (off or
// on), for whether it is being pressed, and for the owner's inactive flag.
// A click never changes the state: toggles are set by their owner. While
// the pointer is over it, it may show a skin cursor. Built in code; the
// owner sets the frame, the sprites, the cursor and the action, then calls
// updateImages. Main thread.
class Button : public SkinWidget, public SkinCursor {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);

    // Shown at rest with the state off / while pressed with the state off.
    Sprite normalImage;
    Sprite pressedImage;
    // The same with the state on.
    Sprite alternateNormalImage;
    Sprite alternatePressedImage;
    // Shown at rest instead of the normal or alternate image while inactive.
    Sprite inactiveImage;
    // Set by the owner while the window is inactive and title bars are dimmed.
    bool inactive = false;

    // Called with the button when a press is released over it.
    std::function<void(Button*)> action;
    // What a click does: runs the action.
    void performClick();
    // A switch (shuffle, repeat, the window toggles, the equalizer's ON and
    // AUTO): screen readers read its state as checked or not.
    bool checkable = false;

    // Only 1 counts as on. Setting it updates the images.
    int state() const { return state_; }
    void setState(int state);
    bool isOn() const { return state_ == 1; }

    // Picks the resting and the pressed sprite from the state and the
    // inactive flag (the inactive flag never changes the pressed one).
    void updateImages();
    const Sprite& image() const { return image_; }
    const Sprite& alternateImage() const { return alternateImage_; }
    // The mouse button is held on the button with the pointer over it.
    bool isHighlighted() const { return highlighted_; }

    std::shared_ptr<AniCursor> aniCursor() const { return cursor_.cursor; }
    void setAniCursor(std::shared_ptr<AniCursor> cursor) { cursor_.cursor = std::move(cursor); }
    bool skinCursorEnabled() const override { return cursor_.enabled(); }
    void setSkinCursorEnabled(bool enabled) override { cursor_.setEnabled(enabled, this); }
    // Rebuilds the cursor's tracking area (on every size change and show).
    void updateTrackingAreas() { cursor_.rebuild(this); }
    bool hasTrackingArea() const { return cursor_.hasTrackingArea(); }

    QAccessible::Role accessibleRole() const override
    {
        return checkable ? QAccessible::CheckBox : QAccessible::PushButton;
    }
    std::optional<bool> accessibleChecked() const override
    {
        return checkable ? std::optional<bool>(isOn()) : std::nullopt;
    }
    bool isAccessiblyPressable() const override { return true; }
    void pressAccessibly() override { performClick(); }

protected:
    void draw(QPainter& painter) override;
    void frameChanged() override { updateTrackingAreas(); }
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool inside(const QPointF& skinPoint) const;

    int state_ = 0;
    Sprite image_;
    Sprite alternateImage_;
    bool pressed_ = false;
    bool highlighted_ = false;
    ControlCursor cursor_;
};

} // namespace kavio
