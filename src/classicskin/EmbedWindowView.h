// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ResizeHandleView.h"
#include "skin/Button.h"
#include "skin/EmbedWindowMapper.h"

#include <QColor>
#include <QPointer>

#include <optional>

namespace kavio {

// The content view of the framed windows (album art, media library): the
// skin's generic frame from the GEN sheet around a view the owner supplies.
// A 20-high title bar with the title written in the skin's bitmap letters,
// 11- and 8-wide side borders, a 14-high bottom edge, a close button that
// hides the window, and the resize square at the bottom-right corner with
// its own cursor; laid out for any size. Behind the frame: the skin's
// playlist background colour. Main thread.
class EmbedWindowView : public ResizeHandleView {
    Q_OBJECT
public:
    explicit EmbedWindowView(QWidget* parent = nullptr);

    Button* const closeButton;
    EmbedWindowMapper skinMapper;
    QColor backgroundColor = Qt::black;

    // The framed view: placed at (11, 20) with the size (W - 19, H - 34);
    // setting one (even the same again) re-adds and re-lays it.
    QWidget* contentView() const { return contentView_; }
    void setContentView(QWidget* view);
    // The title bar's text; none writes no title.
    const std::optional<QString>& frameTitle() const { return frameTitle_; }
    void setFrameTitle(const std::optional<QString>& title);

    QRectF resizeHandleRect() const override;
    // Places the close button and the content view and writes the title
    // images for the width.
    virtual void layoutContent();
    virtual void drawTitleBar(QPainter& painter) const;
    virtual void drawFrameBorders(QPainter& painter) const;
    // Inactive pieces: dimming on, the view in a window that isn't active.
    bool isDimmed() const;

    void setupViews() override;
    void reloadSkin() override;

protected:
    void draw(QPainter& painter) override;
    void frameChanged() override;
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> contentView_;
    std::optional<QString> frameTitle_;
};

} // namespace kavio
