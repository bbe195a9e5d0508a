// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skinnable.h"
#include "skin/Sprite.h"
#include "skin/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace kavio {

// The strip of five small buttons at the main window's left edge (options
// menu, always on top, file info, double size, visualization menu: items 0
// to 4), drawn from the TITLEBAR sheet. It shows the item under the held
// mouse button pressed, lights the always-on-top and double-size marks while
// those modes are on, and reports the item the pointer is over
// (overItemHandler) and the item released on (selectItemHandler, none when
// the press hit no item or the pointer left the bar). Pressing it never
// drags the window. Main thread.
class ClutterBar : public View, public Skinnable {
    Q_OBJECT
public:
    explicit ClutterBar(QWidget* parent = nullptr);

    Sprite disabledImage;
    Sprite enabledImage;
    Sprite aotEnabledImage;
    Sprite doubleSizeEnabledImage;
    // The strip with item i pressed; empty until the first loadSkin.
    std::vector<Sprite> clutterBarImages;

    std::function<void(int)> overItemHandler;
    std::function<void(std::optional<int>)> selectItemHandler;

    // The enabled look (the owner shows or hides the whole bar itself).
    bool barEnabled = true;
    bool doubleSizedEnabled = false;
    bool alwaysOnTopEnabled = false;
    std::optional<int> currentSelectedItem;

    static constexpr int kItemCount = 5;
    // The item whose band holds y (bands 2-9, 10-17, 18-24, 25-32, 33-39,
    // ends included); none elsewhere, also between the bands (9.5).
    static std::optional<int> itemAt(double y);
    // The band of item 0-4 across the bar's width (an empty one for any
    // other item).
    QRectF itemRect(int item) const;
    // What a click on item 0-4 does: tells overItemHandler, then
    // selectItemHandler.
    void pressItem(int item);
    // The always-on-top and double-size marks; redraws, and a reader
    // listening hears the items' new checked states.
    void setModes(bool alwaysOnTop, bool doubleSized);

    void loadSkin(const Skin& skin) override;

    // A tool bar whose parts are the five items (AccessibleClutterBar).
    QAccessible::Role accessibleRole() const override { return QAccessible::ToolBar; }

protected:
    void draw(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool inside(const QPointF& p) const;
    bool pressed_ = false;
};

} // namespace kavio
