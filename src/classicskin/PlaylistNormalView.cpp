// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistNormalView.h"

#include "classicskin/ControlNames.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/SkinnedTitleBar.h"
#include "skin/PlaylistCell.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/Skin.h"
#include "skin/SmallTimerDisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <cmath>

namespace kavio {

// Lays out, skins and paints the full-size playlist window. setupViews adds the parts with
// provisional frames, layoutForCurrentSize places them for each size, and reloadSkin cuts the
// frame tiles that draw repeats to fill the window's width and height. The list and its scroll bar
// are tied together both ways: the bar reports its moves to the list, and the list drives the bar
// through scroller_. Keys that reach the view are handed to the list.
PlaylistNormalView::PlaylistNormalView(QWidget* parent)
    : PlaylistBaseView(parent)
    , timerDisplay(new SmallTimerDisplay(this))
    , infoDisplay(new PlaylistInfoDisplay(this))
    , slider(new Slider(this))
    , playlistView(new PlaylistView(this))
    , previousButton(new Button(this))
    , playButton(new Button(this))
    , pauseButton(new Button(this))
    , stopButton(new Button(this))
    , nextButton(new Button(this))
    , ejectButton(new Button(this))
    , addButton(new PopupButton(this))
    , removeButton(new PopupButton(this))
    , selectButton(new PopupButton(this))
    , miscButton(new PopupButton(this))
    , listButton(new PopupButton(this))
    , scroller_(slider)
{
    // A click anywhere on the window gives the list the keys; a key that
    // reaches the view (from the scroll bar) goes to the list too.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(playlistView);
    using C = ControlNames::Control;
    ControlNames::nameTransport({previousButton, playButton, pauseButton, stopButton, nextButton, ejectButton});
    ControlNames::name(playlistView, C::playlist);
    ControlNames::name(slider, C::playlist);
    slider->isScrollBar = true;
    for (const auto& [strip, name] : std::initializer_list<std::pair<PopupButton*, C>>{{addButton, C::addStrip},
                                                                                       {removeButton, C::removeStrip},
                                                                                       {selectButton, C::selectStrip},
                                                                                       {miscButton, C::miscStrip},
                                                                                       {listButton, C::listStrip}}) {
        ControlNames::name(strip, name);
        strip->itemNames = ControlNames::stripItems(name);
    }
}

void PlaylistNormalView::setupViews()
{
    // The origins given here are provisional; layoutForCurrentSize sets the real ones once the
    // size is known. The order of the addSubview calls does matter, as each one raises its part
    // above those before.
    timerDisplay->setFrame(0, 0, 30, 6);
    addSubview(timerDisplay);
    infoDisplay->setFrame(0, 0, 90, 6);
    addSubview(infoDisplay);

    playlistView->setFrame(12, 20, 0, 0);
    addSubview(playlistView);
    // Added after the list: an open strip lies over the bottom of the list.
    for (PopupButton* strip : popupButtons())
        addSubview(strip);
    for (Button* b : {previousButton, playButton, pauseButton, stopButton, nextButton, ejectButton})
        addSubview(b);

    slider->setVertical(true);
    slider->setCell(std::make_unique<PlaylistCell>());
    slider->setMinValue(0);
    addSubview(slider);
    // The list and the bar are siblings with the same parent, so the guard covers a move reported
    // after the list has gone.
    QPointer<PlaylistView> list(playlistView);
    slider->action = [list](Slider*) {
        if (list)
            list->sliderMoved();
    };
    // The list is given the adapter and not the bar itself, after the bar has its cell, minimum
    // and action.
    playlistView->setSlider(&scroller_);

    setupTitleBarButtons();
}

void PlaylistNormalView::layoutForCurrentSize()
{
    const double w = frame().width();
    const double h = frame().height();
    PlaylistBaseView::layoutForCurrentSize();
    timerDisplay->setFrame(w - 85, h - 15, 30, 6);
    infoDisplay->setFrame(w - 143, h - 28, 90, 6);
    // The 58 is the 20 pixel title strip plus the 38 pixel bottom art, so at height 116 the bar
    // covers y 20 to 78. The list below uses the same span.
    slider->setFrame(w - 15, 20, 8, h - 58);
    // Sets both rectangles together: a strip whose baseFrame stayed behind would still refer to
    // its place at the earlier size.
    const auto placeStrip = [](PopupButton* strip, const QRectF& r) {
        strip->setFrame(r);
        strip->baseFrame = r;
    };
    // The first four strips stand 29 apart from the left edge, while the list strip follows the
    // right edge: at width 275 it starts at x 228.
    placeStrip(addButton, {11, h - 30, 25, 18});
    placeStrip(removeButton, {40, h - 30, 25, 18});
    placeStrip(selectButton, {69, h - 30, 25, 18});
    placeStrip(miscButton, {98, h - 30, 25, 18});
    placeStrip(listButton, {w - 47, h - 30, 25, 18});
    // The transport row keeps its distance from the right edge, running from x 131 to 185 at width
    // 275. The frames have uneven widths, so each offset stands on its own.
    previousButton->setFrame(w - 144, h - 15, 7, 7);
    playButton->setFrame(w - 137, h - 15, 10, 7);
    pauseButton->setFrame(w - 127, h - 15, 10, 7);
    stopButton->setFrame(w - 116, h - 15, 9, 7);
    nextButton->setFrame(w - 108, h - 15, 8, 7);
    ejectButton->setFrame(w - 100, h - 15, 10, 7);
    // Leaves the 12 pixel left border and the 20 pixel right border free, giving a list 243 wide
    // in a window of 275.
    playlistView->setFrame(12, 20, w - 32, h - 58);
}

void PlaylistNormalView::reloadPlaylist()
{
    // The scroller is brought in line with the new row count before the repaint is requested.
    playlistView->updateScroller();
    playlistView->update();
}

void PlaylistNormalView::setState(const PlayState& state)
{
    // A pause matches neither branch, which leaves the digits to the blink that setTimeShown
    // drives.
    state_ = state;
    if (state.kind == PlayState::Kind::playing)
        timerDisplay->setVisible(true);
    else if (state.kind == PlayState::Kind::stopped)
        timerDisplay->setVisible(false);
}

void PlaylistNormalView::setDelegate(PlaylistViewDelegate* delegate)
{
    delegate_ = delegate;
    playlistView->setDelegate(delegate);
}

void PlaylistNormalView::setDataSource(PlaylistViewDataSource* dataSource)
{
    dataSource_ = dataSource;
    playlistView->setDataSource(dataSource);
}

void PlaylistNormalView::applyOldSchoolMode()
{
    for (PopupButton* strip : popupButtons())
        strip->oldSchoolStyle = oldSchoolMode;
}

void PlaylistNormalView::loadFrameImages()
{
    const SkinImage sheet = skin().sheet(QStringLiteral("PLEDIT"));
    // Neighbouring tiles in the sheet are one pixel apart: the 25 wide corner at x 0 is followed
    // by the title at 26, and the 20 high active row at y 0 by the inactive row at 21.
    const auto cut = [&sheet](int x, int y, int w, int h) { return Sprite::cut(sheet, x, y, w, h); };
    leftTitleBarPartImage = cut(0, 0, 25, 20);
    titlePartImage = cut(26, 0, 100, 20);
    middleTitleBarPartImage = cut(127, 0, 25, 20);
    rightTitleBarPartImage = cut(153, 0, 25, 20);
    leftInactiveTitleBarPartImage = cut(0, 21, 25, 20);
    titleInactivePartImage = cut(26, 21, 100, 20);
    middleInactiveTitleBarPartImage = cut(127, 21, 25, 20);
    rightInactiveTitleBarPartImage = cut(153, 21, 25, 20);
    leftMiddlePartImage = cut(0, 42, 12, 29);
    rightMiddlePartImage = cut(31, 42, 20, 29);
    bottomLeftPartImage = cut(0, 72, 125, 38);
    bottomMiddlePartImage = cut(179, 0, 25, 38);
    bottomRightPartImage = cut(126, 72, 150, 38);
}

void PlaylistNormalView::loadMenuButtonImages()
{
    const SkinImage sheet = skin().sheet(QStringLiteral("PLEDIT"));
    // One row for each strip. The separator is 18 high per item, so three items need 54 and the
    // remove strip's four need 72. The selected column lies 23 to the right of the normal one, and
    // the order of rows has to match the item numbers the controller acts on.
    struct StripArt {
        PopupButton* strip;
        int separatorX;
        int separatorHeight;
        int normalX;
        int selectedX;
        std::vector<int> rows; // by item index, the lowest item first
    };
    const StripArt art[] = {
        {addButton, 48, 54, 0, 23, {149, 130, 111}},        {removeButton, 100, 72, 54, 77, {149, 130, 111, 168}},
        {selectButton, 150, 54, 104, 127, {149, 130, 111}}, {miscButton, 200, 54, 154, 177, {149, 130, 111}},
        {listButton, 250, 54, 204, 227, {149, 130, 111}},
    };
    for (const StripArt& a : art) {
        a.strip->separator = Sprite::cut(sheet, a.separatorX, 111, 3, a.separatorHeight);
        // The images are appended below, so without clearing, a second skin load would leave a
        // three-item strip with six.
        a.strip->normalImages.clear();
        a.strip->selectedImages.clear();
        // Without the sheet the lists keep their length with empty entries,
        // so the strips still open to full height and report choices.
        for (int y : a.rows)
            a.strip->normalImages.push_back(Sprite::cut(sheet, a.normalX, y, 22, 18));
        for (int y : a.rows)
            a.strip->selectedImages.push_back(Sprite::cut(sheet, a.selectedX, y, 22, 18));
        a.strip->update();
    }
}

void PlaylistNormalView::reloadSkin()
{
    loadFrameImages();
    loadMenuButtonImages();
    playlistView->reloadSkin(skin());
    normalCursor = skin().cursor(QStringLiteral("PNormal"));
    titleBarCursor = skin().cursor(QStringLiteral("PTBar"));
    slider->setAniCursor(skin().cursor(QStringLiteral("PVScroll")));
    // The base reload comes last, with the new frame art and cursors already in place.
    PlaylistBaseView::reloadSkin();
}

bool PlaylistNormalView::event(QEvent* event)
{
    // The keys the list handles itself come before the menu shortcuts here too.
    if (event->type() == QEvent::ShortcutOverride &&
        PlaylistView::takesShortcutOverride(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // The title art depends on whether the window is dimmed, so a change of activation needs a
    // repaint. The event still goes on to the base class.
    if (SkinnedTitleBar::isActivationEvent(event))
        update();
    return PlaylistBaseView::event(event);
}

void PlaylistNormalView::keyPressEvent(QKeyEvent* event)
{
    // Every key goes to the list as if it had been pressed there; none goes
    // further up.
    if (!forwardingKey_) {
        // The flag stops a loop: Qt passes a key the list ignores up to its parent, which is this
        // view, and sending it down again would never end. The nested call skips this block and
        // just accepts the key.
        forwardingKey_ = true;
        QApplication::sendEvent(playlistView, event);
        forwardingKey_ = false;
    }
    event->accept();
}

namespace {
// Integer part of a value, truncated toward zero.
int trunc(double v) { return static_cast<int>(v); }
// The whole pixels left after full steps: 137.5 with step 25 gives 12. A negative value gives zero
// or less, so the callers' tests for a positive rest skip it.
int truncRest(double v, double step) { return static_cast<int>(std::fmod(v, step)); }

// The leftmost `width` columns of a tile, at their own size.
void drawPart(QPainter& painter, const Sprite& tile, double x, int width, int height)
{
    if (!tile)
        return;
    // Works on a copy, so narrowing the source leaves the shared tile whole for the next draw.
    Sprite part = tile;
    part.src.setWidth(width);
    part.draw(painter, QRectF(x, 0, width, height));
}
} // namespace

void PlaylistNormalView::drawTitleBar(QPainter& painter, bool dimmed) const
{
    const double w = frame().width();
    // At width 275, n is 5 and r is 0. The left run draws 12 columns and two tiles from x 25 to
    // 87, the title reaches 187, the right run draws 13 columns and two tiles to 250, and the
    // right corner ends at 275.
    const int n = trunc((w - 150) / 25);
    const int r = truncRest(w - 150, 25);
    const Sprite& fill = dimmed ? middleInactiveTitleBarPartImage : middleTitleBarPartImage;
    (dimmed ? leftInactiveTitleBarPartImage : leftTitleBarPartImage).draw(painter, QPointF(0, 0));
    double x = 25;
    // Two runs of n tiles in all, an odd one split 12 + 13 around the title.
    const auto fillRun = [&](int partWidth) {
        if (n <= 0)
            return;
        if (n % 2 != 0) {
            drawPart(painter, fill, x, partWidth, 20);
            x += partWidth;
        }
        for (int i = 0; i < n / 2; ++i, x += 25)
            fill.draw(painter, QPointF(x, 0));
    };
    fillRun(12);
    (dimmed ? titleInactivePartImage : titlePartImage).draw(painter, QPointF(x, 0));
    x += 100;
    fillRun(13);
    // Columns too few for a tile go just before the right corner: width 285 leaves 10, which moves
    // the corner from 250 to 260.
    if (r > 0) {
        fill.draw(painter, QRectF(x, 0, r, 20));
        x += r;
    }
    (dimmed ? rightInactiveTitleBarPartImage : rightTitleBarPartImage).draw(painter, QPointF(x, 0));
}

void PlaylistNormalView::draw(QPainter& painter)
{
    const double w = frame().width();
    const double h = frame().height();
    drawTitleBar(painter, SkinnedTitleBar::isDimmed(this));

    // The side borders fill the height between title and bottom art. Height 130 leaves 72, which
    // is two tiles of 29 and a rest of 14 drawn from y 78 to 92, where the bottom art begins.
    const int rows = trunc((h - 58) / 29);
    const int rest = truncRest(h - 58, 29);
    const int wi = trunc(w);
    for (int k = 0; k < rows; ++k) {
        leftMiddlePartImage.draw(painter, QPointF(0, 20 + 29 * k));
        rightMiddlePartImage.draw(painter, QPointF(wi - 20, 20 + 29 * k));
    }
    if (rest > 0) {
        const double y = 20 + 29 * std::max(rows, 0);
        leftMiddlePartImage.draw(painter, QRectF(0, y, 12, rest));
        rightMiddlePartImage.draw(painter, QRectF(wi - 20, y, 20, rest));
    }

    const double y = trunc(h - 38);
    bottomLeftPartImage.draw(painter, QPointF(0, y));
    // The bottom corners take 125 and 150, so at width 275 they meet with nothing between. Width
    // 310 adds one tile from x 125 to 150 and a rest of 10, and the right corner starts at 160.
    const int m = trunc((w - 275) / 25);
    const int s = truncRest(w - 275, 25);
    double x = 125;
    for (int i = 0; i < m; ++i, x += 25)
        bottomMiddlePartImage.draw(painter, QPointF(x, y));
    if (s > 0) {
        bottomMiddlePartImage.draw(painter, QRectF(x, y, s, 38));
        x += s;
    }
    bottomRightPartImage.draw(painter, QPointF(x, y));
}

} // namespace kavio
