// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerNormalView.h"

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

namespace kavio {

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
{
}

void PlayerNormalView::setupViews()
{
    setAcceptDrops(true);
    const auto place = [this](SkinWidget* w, double x, double y, double width, double height) {
        w->setFrame(x, y, width, height);
        addSubview(w);
    };
    place(equalizerButton, 219, 58, 23, 12);
    place(playlistButton, 242, 58, 23, 12);
    place(shuffleButton, 164, 89, 47, 15);
    place(repeatButton, 210, 89, 28, 15);
    place(titleDisplay, 111, 24, 154, 12);
    place(bitrateDisplay, 111, 43, 15, 6);
    place(mixrateDisplay, 156, 43, 10, 6);
    place(timerDisplay, 36, 26, 63, 13);

    volumeSlider->setCell(std::make_unique<VolumeCell>());
    volumeSlider->setMinValue(0);
    volumeSlider->setMaxValue(100);
    place(volumeSlider, 107, 57, 68, 13);
    balanceSlider->setCell(std::make_unique<BalanceCell>());
    balanceSlider->setMinValue(-100);
    balanceSlider->setMaxValue(100);
    place(balanceSlider, 177, 57, 38, 13);
    positionSlider->setFrame(16, 72, 249, 10);
    positionSlider->setCell(std::make_unique<PositionSliderCell>());

    place(statusIndicator, 24, 28, 11, 9);
    place(monoStereoView, 212, 41, 56, 12);
    QPointer<PlayerNormalView> self(this);
    clutterBar->overItemHandler = [self](int item) {
        if (self && self->overItemHandler)
            self->overItemHandler(item);
    };
    clutterBar->selectItemHandler = [self](std::optional<int> item) {
        if (self && self->selectItemHandler)
            self->selectItemHandler(item);
    };
    place(clutterBar, 10, 22, 8, 43);

    previousButton->setFrame(16, 88, 23, 18);
    playButton->setFrame(39, 88, 23, 18);
    pauseButton->setFrame(62, 88, 23, 18);
    stopButton->setFrame(85, 88, 23, 18);
    nextButton->setFrame(108, 88, 22, 18);
    ejectButton->setFrame(136, 89, 22, 16);
    visualizer->setFrame(24, 43, 76, 16);
    layoutTitleBarButtons();
    addTransportControls();
    positionSlider->setMinValue(0);
    positionSlider->setMaxValue(100);
    positionSlider->setProperty("tag", 3);
    addSubview(positionSlider);
}

void PlayerNormalView::setStreamInfo(int bitrate, int sampleRate, int channels)
{
    bitrateDisplay->value = bitrate;
    mixrateDisplay->value = sampleRate;
    monoStereoView->channels = channels;
    bitrateDisplay->update();
    mixrateDisplay->update();
    monoStereoView->update();
}

void PlayerNormalView::updateState()
{
    statusIndicator->state = state;
    switch (state.kind) {
    case PlayState::Kind::playing:
        for (QWidget* w : std::initializer_list<QWidget*>{timerDisplay, bitrateDisplay, mixrateDisplay, visualizer})
            w->setVisible(true);
        break;
    case PlayState::Kind::stopped:
        positionSlider->setVisible(false);
        for (QWidget* w : std::initializer_list<QWidget*>{timerDisplay, bitrateDisplay, mixrateDisplay, visualizer})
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
    const SkinImage cbuttons = skin().sheet(QStringLiteral("CBUTTONS"));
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
    const SkinImage main = skin().sheet(QStringLiteral("MAIN"));
    if (main)
        painter.drawImage(QPointF(0, 0), main->drawable());
    drawTitleBar(painter);
}

std::optional<QStringList> PlayerNormalView::droppedPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return std::nullopt;
    return DroppedPaths::of(urls);
}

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
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace kavio
