// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerNormalView.h"

#include "classicskin/ControlNames.h"
#include "classicskin/FeedbackTexts.h"
#include "foundation/DroppedPaths.h"
#include "skin/AniCursor.h"
#include "skin/BalanceCell.h"
#include "skin/PositionSliderCell.h"
#include "skin/Skin.h"
#include "skin/TransparentMapper.h"
#include "skin/VolumeCell.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace kavio {

// Builds the unshaded main window's content and keeps it in step with the skin and the play state.
// The constructor only creates the child widgets; setupViews gives them cells, ranges and handlers
// and places them by default hints, and reloadSkin places them again by the skin's own hints and
// cuts the button images. The layout kept by applyLayout is shared: layoutShows, showFeedback,
// setStreamInfo and setClutterBarShown consult it, so that starting playback does not bring back a
// display the skin leaves out.
PlayerNormalView::PlayerNormalView(QWidget* parent)
    : PlayerBaseView(parent)
    , timerDisplay(new BigTimerDisplay(this))
    , clutterBar(new ClutterBar(this))
    , titleDisplay(new TitleDisplay(this))
    , bitrateDisplay(new BitrateDisplay(this))
    , mixrateDisplay(new MixrateDisplay(this))
    , volumeSlider(new Slider(this))
    , balanceSlider(new Slider(this))
    , monoStereoView(new MonoStereoView(this))
    , statusIndicator(new StatusIndicator(this))
    , equalizerButton(new Button(this))
    , playlistButton(new Button(this))
    , shuffleButton(new Button(this))
    , repeatButton(new Button(this))
    , streamLine(new PlaylistInfoDisplay(this))
{
    streamLine->hide();
    using C = ControlNames::Control;
    for (const auto& [toggle, name] :
         std::initializer_list<std::pair<Button*, C>>{{equalizerButton, C::equalizerWindow},
                                                      {playlistButton, C::playlistWindow},
                                                      {shuffleButton, C::shuffle},
                                                      {repeatButton, C::repeat}}) {
        toggle->checkable = true;
        ControlNames::name(toggle, name);
    }
    ControlNames::name(volumeSlider, C::volume);
    ControlNames::name(balanceSlider, C::balance);
}

void PlayerNormalView::setupViews()
{
    setAcceptDrops(true);
    applyLayout(SkinHints{});
    for (SkinWidget* w :
         std::initializer_list<SkinWidget*>{equalizerButton, playlistButton, shuffleButton, repeatButton, titleDisplay,
                                            bitrateDisplay, mixrateDisplay, timerDisplay})
        addSubview(w);

    volumeSlider->setCell(std::make_unique<VolumeCell>());
    volumeSlider->setMinValue(0);
    volumeSlider->setMaxValue(100);
    addSubview(volumeSlider);
    balanceSlider->setCell(std::make_unique<BalanceCell>());
    balanceSlider->setMinValue(-100);
    balanceSlider->setMaxValue(100);
    addSubview(balanceSlider);
    positionSlider->setCell(std::make_unique<PositionSliderCell>());

    addSubview(statusIndicator);
    addSubview(monoStereoView);
    // The QPointer turns null when the view is destroyed, so a late call from the clutter bar does
    // nothing. The handlers are looked up at each call, which lets them be set or replaced after
    // setupViews has run.
    QPointer<PlayerNormalView> self(this);
    clutterBar->overItemHandler = [self](int item) {
        if (self && self->overItemHandler)
            self->overItemHandler(item);
    };
    clutterBar->selectItemHandler = [self](std::optional<int> item) {
        if (self && self->selectItemHandler)
            self->selectItemHandler(item);
    };
    addSubview(clutterBar);
    // Hidden until a skin's hints ask for it.
    streamLine->raise();

    layoutTitleBarButtons();
    addTransportControls();
    positionSlider->setMinValue(0);
    positionSlider->setMaxValue(100);
    positionSlider->setProperty("tag", 3);
    addSubview(positionSlider);
}

void PlayerNormalView::applyLayout(const SkinHints& hints)
{
    // Stored first, because layoutShows reads layout_ when the visibility is settled at the end of
    // this function.
    layout_ = hints;
    using Place = SkinHints::Place;
    const auto place = [&hints](SkinWidget* w, Place p) {
        const QRect at = hints.frame(p);
        w->setFrame(at.x(), at.y(), at.width(), at.height());
    };
    place(equalizerButton, Place::equalizerButton);
    place(playlistButton, Place::playlistButton);
    place(shuffleButton, Place::shuffle);
    place(repeatButton, Place::repeat);
    // The hints place the text's top-left corner; the display's frame has 3
    // rows above it, for the font-drawn title, and is cut to the window.
    const QPoint text = hints.place(Place::text);
    // The cut can take away some of the 3 extra rows, so textTop is measured from the strip's real
    // top. A text at y 27 gives a strip from 24 and textTop 3; one at y 1 gives a strip from -2,
    // cut to 0, and textTop 1.
    const QRect strip = QRect(text.x(), text.y() - 3, hints.textWidth, SkinHints::size(Place::text).height())
                            .intersected(QRect(QPoint(0, 0), hints.mainWindowSize));
    titleDisplay->setFrame(strip.x(), strip.y(), std::max(strip.width(), 0), std::max(strip.height(), 0));
    titleDisplay->textTop = std::max(text.y() - strip.y(), 0);
    titleDisplay->maxNonScrollTextWidth = std::max(strip.width(), 0) - 8;
    titleDisplay->rebuildText();
    bitrateDisplay->setFrame(111, 43, 15, 6);
    mixrateDisplay->setFrame(156, 43, 10, 6);
    // The time's frame holds its five cells, however the hints spread them.
    QRect cells;
    // The union must be complete before the next loop, which stores each cell relative to its
    // top-left corner. With the leftmost cell at x 48, a cell at x 60 is kept as 12.
    for (std::size_t i = 0; i < timerDisplay->cells.size(); ++i)
        cells |= hints.frame(Place(std::size_t(Place::number0) + i));
    for (std::size_t i = 0; i < timerDisplay->cells.size(); ++i)
        timerDisplay->cells[i] = hints.place(Place(std::size_t(Place::number0) + i)) - cells.topLeft();
    timerDisplay->setFrame(cells.x(), cells.y(), std::max(63, cells.width()), std::max(13, cells.height()));
    place(volumeSlider, Place::volume);
    place(balanceSlider, Place::balance);
    place(positionSlider, Place::position);
    place(statusIndicator, Place::playStatus);
    monoStereoView->setFrame(212, 41, 56, 12);
    clutterBar->setFrame(10, 22, 8, 43);
    place(streamLine, Place::infobar);
    place(previousButton, Place::previous);
    place(playButton, Place::play);
    place(pauseButton, Place::pause);
    place(stopButton, Place::stop);
    place(nextButton, Place::next);
    place(ejectButton, Place::eject);
    place(visualizer, Place::visualizer);
    place(minimizeButton, Place::minimize);
    place(shadeButton, Place::shade);
    place(closeButton, Place::close);
    titleBarWidth = hints.mainWindowSize.width();

    titleDisplay->setVisible(hints.textVisible);
    monoStereoView->setVisible(hints.streaminfoVisible);
    clutterBar->setVisible(clutterBarShown_ && hints.menurowVisible);
    // A display the skin hides goes at once. A permitted one is shown here unless playback is
    // stopped; then it is left alone, and updateState shows it when playing starts.
    for (QWidget* w : std::initializer_list<QWidget*>{bitrateDisplay, mixrateDisplay, visualizer, streamLine}) {
        if (!layoutShows(w))
            w->setVisible(false);
        else if (state.kind != PlayState::Kind::stopped)
            w->setVisible(true);
    }
}

// Compares addresses, so a display without a rule here, such as the time digits, is always
// allowed.
bool PlayerNormalView::layoutShows(const QWidget* display) const
{
    if (display == bitrateDisplay || display == mixrateDisplay)
        return layout_.streaminfoVisible;
    if (display == visualizer)
        return layout_.visualizerVisible;
    if (display == streamLine)
        return layout_.othertextVisible;
    return true;
}

void PlayerNormalView::showFeedback(const std::optional<QString>& text)
{
    if (!text) {
        // Reading and clearing the flag in one step restores the stream text once, and only if
        // feedback had gone to the stream line. Feedback in the title needs no undoing here, as
        // the next title overwrites it.
        if (std::exchange(showsFeedback_, false))
            streamLine->setText(streamText_);
        return;
    }
    if (layout_.othertextVisible && layout_.othertextIsStatus) {
        showsFeedback_ = true;
        streamLine->setText(*text);
        return;
    }
    titleDisplay->text = *text;
    titleDisplay->rebuildText();
}

void PlayerNormalView::setClutterBarShown(bool shown)
{
    // Remembered apart from the skin's own setting, so that applyLayout can combine the two again
    // when the skin changes.
    clutterBarShown_ = shown;
    clutterBar->setVisible(shown && layout_.menurowVisible);
}

void PlayerNormalView::setStreamInfo(int bitrate, int sampleRate, int channels)
{
    bitrateDisplay->setValue(bitrate);
    mixrateDisplay->setValue(sampleRate);
    monoStereoView->setChannels(channels);
    // Kept even while feedback covers the stream line, so that the end of the feedback brings back
    // the newest stream data rather than the text from before it.
    streamText_ = FeedbackTexts::streamInfo(bitrate, sampleRate, channels);
    if (layout_.othertextVisible && !showsFeedback_)
        streamLine->setText(streamText_);
    bitrateDisplay->update();
    mixrateDisplay->update();
    monoStereoView->update();
}

// Playing shows what the layout permits; stopping hides these displays whatever the layout says.
// Pausing and stalling change only the status indicator. The position slider is hidden on
// stopping, but playing does not show it again here.
void PlayerNormalView::updateState()
{
    statusIndicator->setState(state);
    switch (state.kind) {
    case PlayState::Kind::playing:
        for (QWidget* w :
             std::initializer_list<QWidget*>{timerDisplay, bitrateDisplay, mixrateDisplay, visualizer, streamLine})
            w->setVisible(layoutShows(w));
        break;
    case PlayState::Kind::stopped:
        positionSlider->setVisible(false);
        for (QWidget* w :
             std::initializer_list<QWidget*>{timerDisplay, bitrateDisplay, mixrateDisplay, visualizer, streamLine})
            w->setVisible(false);
        break;
    case PlayState::Kind::paused:
    case PlayState::Kind::stalled:
        break;
    }
    statusIndicator->update();
}

void PlayerNormalView::reloadSkin()
{
    applyLayout(skin().hints());
    const SkinImage cbuttons = skin().sheet(QStringLiteral("CBUTTONS"));
    // The pressed images lie directly below the normal ones, so the button's height is also the
    // pressed row's offset: play is cut at (23, 0) and (23, 18), while eject, only 16 high, has
    // its pressed image at y 16.
    const auto transport = [&](Button* b, int x, int w, int h) {
        b->normalImage = Sprite::cut(cbuttons, x, 0, w, h);
        b->pressedImage = Sprite::cut(cbuttons, x, h, w, h);
        b->updateImages();
    };
    transport(previousButton, 0, 23, 18);
    transport(playButton, 23, 23, 18);
    transport(pauseButton, 46, 23, 18);
    transport(stopButton, 69, 23, 18);
    transport(nextButton, 92, 22, 18);
    transport(ejectButton, 114, 22, 16);

    const SkinImage shufrep = skin().sheet(QStringLiteral("SHUFREP"));
    // The four pieces are off, off pressed, on and on pressed. Shuffle and repeat stack them in
    // rows of 15 pixels. The equalizer and playlist buttons have the pressed piece 46 pixels to
    // the right and the on pieces 12 lower: the equalizer's lie at (0, 61), (46, 61), (0, 73) and
    // (46, 73).
    const auto toggle = [&](Button* b, QRect normal, QRect pressed, QRect on, QRect onPressed) {
        b->normalImage = Sprite::cut(shufrep, normal);
        b->pressedImage = Sprite::cut(shufrep, pressed);
        b->alternateNormalImage = Sprite::cut(shufrep, on);
        b->alternatePressedImage = Sprite::cut(shufrep, onPressed);
        b->updateImages();
    };
    toggle(shuffleButton, {28, 0, 47, 15}, {28, 15, 47, 15}, {28, 30, 47, 15}, {28, 45, 47, 15});
    toggle(repeatButton, {0, 0, 28, 15}, {0, 15, 28, 15}, {0, 30, 28, 15}, {0, 45, 28, 15});
    toggle(equalizerButton, {0, 61, 23, 12}, {46, 61, 23, 12}, {0, 73, 23, 12}, {46, 73, 23, 12});
    toggle(playlistButton, {23, 61, 23, 12}, {69, 61, 23, 12}, {23, 73, 23, 12}, {69, 73, 23, 12});

    transparentPoints = skin().region(TransparentMapper::Region::normal);
    normalCursor = skin().cursor(QStringLiteral("Normal"));
    titleBarCursor = skin().cursor(QStringLiteral("TitleBar"));
    volumeSlider->setAniCursor(skin().cursor(QStringLiteral("VolBal")));
    balanceSlider->setAniCursor(skin().cursor(QStringLiteral("VolBal")));
    titleDisplay->cursor = skin().cursor(QStringLiteral("SongName"));
    titleDisplay->updateTrackingAreas();
    PlayerBaseView::reloadSkin();
    updateMask();
}

void PlayerNormalView::draw(QPainter& painter)
{
    // Without a MAIN sheet no background is painted, but the title bar is still drawn. It comes
    // second so that the sheet does not cover it.
    const SkinImage main = skin().sheet(QStringLiteral("MAIN"));
    if (main)
        Sprite::drawSheet(painter, QPointF(0, 0), main->drawable(), main->drawable().rect());
    drawTitleBar(painter);
}

// None and an empty list differ: without URLs the drop is refused, while URLs that yield no local
// path still give a list, which performDrop accepts and passes on empty.
std::optional<QStringList> PlayerNormalView::droppedPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return std::nullopt;
    return DroppedPaths::of(urls);
}

// Accepts every drag without looking at its data; performDrop decides at the drop. A drop action
// set by hand needs accept(), since acceptProposedAction() would put the source's proposed action
// back.
void PlayerNormalView::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PlayerNormalView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool PlayerNormalView::performDrop(const QMimeData* data)
{
    const std::optional<QStringList> paths = droppedPaths(data);
    if (!paths)
        return false;
    if (filesDragged)
        filesDragged(*paths);
    return true;
}

void PlayerNormalView::dropEvent(QDropEvent* event)
{
    if (!performDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Reports a copy, so that the source of the drag does not take the files as moved and delete
    // its own.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace kavio
