// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ClutterBar.h"

#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"

#include <QMouseEvent>
#include <QPointer>

namespace kavio {

// Draws a strip of five stacked buttons and turns mouse input into item numbers. loadSkin cuts the
// pictures, and draw picks one from barEnabled and currentSelectedItem, then lays the mode marks
// over it. A left press sets pressed_, moves change currentSelectedItem while it is set, and the
// release reports the item and clears both. pressItem calls the same two handlers without touching
// that state.
ClutterBar::ClutterBar(QWidget* parent)
    : View(parent)
{
}

namespace {
struct Band {
    double from;
    double to;
};
constexpr Band kBands[ClutterBar::kItemCount] = {{2, 9}, {10, 17}, {18, 24}, {25, 32}, {33, 39}};
constexpr int kAlwaysOnTopItem = 1;
constexpr int kDoubleSizeItem = 3;
} // namespace

std::optional<int> ClutterBar::itemAt(double y)
{
    for (int i = 0; i < kItemCount; ++i)
        if (y >= kBands[i].from && y <= kBands[i].to)
            return i;
    return std::nullopt;
}

QRectF ClutterBar::itemRect(int item) const
{
    if (item < 0 || item >= kItemCount)
        return {};
    const Band& band = kBands[item];
    // Both end rows belong to the band, hence the 1: item 0 runs from 2 to 9 and is 8 high.
    return {0, band.from, frame().width(), band.to - band.from + 1};
}

void ClutterBar::pressItem(int item)
{
    if (item < 0 || item >= kItemCount)
        return;
    // The handlers may close or rebuild the window this bar is in.
    QPointer<ClutterBar> self(this);
    if (overItemHandler)
        overItemHandler(item);
    // The bar may be gone after the first handler, so self is tested before the member is read.
    if (self && selectItemHandler)
        selectItemHandler(item);
}

void ClutterBar::setModes(bool alwaysOnTop, bool doubleSized)
{
    // Compared before the fields are overwritten, so that only a mark that really changed is
    // announced.
    const bool topChanged = alwaysOnTop != alwaysOnTopEnabled;
    const bool sizeChanged = doubleSized != doubleSizedEnabled;
    alwaysOnTopEnabled = alwaysOnTop;
    doubleSizedEnabled = doubleSized;
    update();
    if (topChanged)
        SkinAccessibility::checkedChanged(this, kAlwaysOnTopItem);
    if (sizeChanged)
        SkinAccessibility::checkedChanged(this, kDoubleSizeItem);
}

void ClutterBar::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("TITLEBAR"));
    disabledImage = Sprite::cut(sheet, 312, 0, 8, 43);
    enabledImage = Sprite::cut(sheet, 304, 0, 8, 43);
    clutterBarImages.clear();
    // The pressed pictures lie side by side, 8 apart: x is 304, 312, 320, 328 and 336.
    for (int i = 0; i < 5; ++i)
        clutterBarImages.push_back(Sprite::cut(sheet, 304 + 8 * i, 44, 8, 43));
    // Each mark is a piece of its own item's pressed picture, and draw puts it back at the same
    // spot. This one is cut at 313, 55 from the picture at 312, 44, so it is drawn at 1, 11. The
    // double-size mark at 329, 71 comes from the picture at 328, 44 and goes to 1, 27.
    aotEnabledImage = Sprite::cut(sheet, 313, 55, 7, 8);
    doubleSizeEnabledImage = Sprite::cut(sheet, 329, 71, 7, 6);
    update();
}

void ClutterBar::draw(QPainter& painter)
{
    // Before the first loadSkin there are no pressed pictures, so the bar takes the disabled path
    // whatever barEnabled says.
    if (!barEnabled || clutterBarImages.empty()) {
        disabledImage.draw(painter, QPointF(0, 0));
        return;
    }
    if (!currentSelectedItem) {
        enabledImage.draw(painter, QPointF(0, 0));
    } else if (*currentSelectedItem >= 0 && static_cast<std::size_t>(*currentSelectedItem) < clutterBarImages.size()) {
        clutterBarImages[static_cast<std::size_t>(*currentSelectedItem)].draw(painter, QPointF(0, 0));
    }
    if (alwaysOnTopEnabled)
        aotEnabledImage.draw(painter, QPointF(1, 11));
    if (doubleSizedEnabled)
        doubleSizeEnabledImage.draw(painter, QPointF(1, 27));
}

bool ClutterBar::inside(const QPointF& p) const
{
    const QRectF b = bounds();
    return p.x() >= 0 && p.y() >= 0 && p.x() < b.width() && p.y() < b.height();
}

void ClutterBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    // Taken even off the items, so the press never drags the window.
    event->accept();
    // Set before the hit tests, so a press that starts between two items can still slide onto one.
    pressed_ = true;
    const QPointF p = skinPosition(event);
    if (!inside(p))
        return;
    const std::optional<int> item = itemAt(p.y());
    if (!item)
        return;
    currentSelectedItem = item;
    update();
    if (overItemHandler)
        overItemHandler(*item);
}

// Qt delivers the second press of a quick pair as a double click; passing it on makes it count as
// a normal press.
void ClutterBar::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ClutterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_) {
        View::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF p = skinPosition(event);
    if (inside(p)) {
        const std::optional<int> item = itemAt(p.y());
        // Between two bands the last item stays selected, so sliding across a gap causes no
        // flicker and no extra report.
        if (!item || item == currentSelectedItem)
            return;
        currentSelectedItem = item;
        update();
        if (overItemHandler)
            overItemHandler(*item);
        return;
    }
    if (!currentSelectedItem)
        return;
    // Leaving reports none once, as later moves outside stop at the test above. pressed_ stays
    // set, so coming back selects an item again.
    currentSelectedItem.reset();
    update();
    if (selectItemHandler)
        selectItemHandler(std::nullopt);
}

void ClutterBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        View::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Cleared before the handler runs, so moves that arrive during it aren't taken for a drag.
    // currentSelectedItem is kept until afterwards, so the item still paints pressed meanwhile.
    pressed_ = false;
    const std::optional<int> item = currentSelectedItem;
    // The handler may close or rebuild the window this bar is in.
    QPointer<ClutterBar> self(this);
    // Hears none here too if the pointer was released outside, even though leaving already
    // reported it.
    if (selectItemHandler)
        selectItemHandler(item);
    if (!self)
        return;
    currentSelectedItem.reset();
    update();
}

} // namespace kavio
