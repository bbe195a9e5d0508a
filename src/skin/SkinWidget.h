// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QRectF>
#include <QWidget>

#include <optional>

class QMouseEvent;
class QPainter;

namespace kavio {

// The base of every skinned widget. Its frame is kept in skin pixels and
// drawn at the window's scale (1, or 2 at double size): the Qt geometry is
// frame x scale, painting happens in skin pixels on a painter scaled by the
// scale with smoothing off, and mouse positions come back in skin pixels as
// doubles (9.5 stays 9.5). Main thread.
class SkinWidget : public QWidget {
    Q_OBJECT
public:
    explicit SkinWidget(QWidget* parent = nullptr);

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    void setFrame(double x, double y, double w, double h) { setFrame(QRectF(x, y, w, h)); }
    // The frame's own rectangle at the origin, in skin pixels.
    QRectF bounds() const { return QRectF(QPointF(0, 0), frame_.size()); }

    int scale() const { return scale_; }
    // Sets the scale of this widget and of every skinned widget inside it.
    void setScale(int scale);

    // A position in this widget's Qt coordinates turned into skin pixels.
    QPointF toSkin(const QPointF& widgetPosition) const { return widgetPosition / scale_; }
    QPointF skinPosition(const QMouseEvent* event) const;

    // How screen readers see the widget (SkinAccessibility builds its
    // interface from these): its role; the text it shows, read as its name
    // where the owner set none (setAccessibleName); a detail read as its
    // description where the owner set none; for a switch, whether it is on;
    // and a press that does what a click does, for a widget a click acts on.
    // The plain widget is a container that shows no text and takes no press.
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Client; }
    virtual QString accessibleText() const { return {}; }
    virtual QString accessibleDetail() const { return {}; }
    virtual std::optional<bool> accessibleChecked() const { return std::nullopt; }
    virtual bool isAccessiblyPressable() const { return false; }
    virtual void pressAccessibly() { }

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;
    // Draws in skin pixels; the painter is already scaled.
    virtual void draw(QPainter& painter);
    // Runs after the scale changed (this widget's geometry is already set).
    virtual void scaleChanged() { }
    // Runs after the frame was set.
    virtual void frameChanged() { }

private:
    void applyGeometry();

    QRectF frame_;
    int scale_ = 1;
};

} // namespace kavio
