// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlaylistBaseView.h"
#include "classicskin/PlaylistSliderScroller.h"
#include "skin/PlayState.h"
#include "skin/PopupButton.h"
#include "skin/Slider.h"
#include "skin/Sprite.h"

#include <array>

namespace kavio {

class PlaylistInfoDisplay;
class PlaylistView;
class PlaylistViewDataSource;
class PlaylistViewDelegate;
class SmallTimerDisplay;

// The playlist window at full size: the frame tiled from the PLEDIT pieces
// at any size, the list with its scroll slider, the info and timer displays,
// six invisible mini transport buttons over the bottom bar's right piece and
// the five pop-up strips (add, remove, select, misc, list). Everything is
// placed from the width and height and placed again on every size change.
// Key presses that reach the view go to the list. The plug-in wires the
// controls, sets the data source and delegate, the playback state and the
// pop-up mode, and calls reloadPlaylist when the queue may have changed.
// Main thread.
class PlaylistNormalView : public PlaylistBaseView {
    Q_OBJECT
public:
    explicit PlaylistNormalView(QWidget* parent = nullptr);

    Sprite leftTitleBarPartImage, leftInactiveTitleBarPartImage;
    Sprite titlePartImage, titleInactivePartImage;
    Sprite middleTitleBarPartImage, middleInactiveTitleBarPartImage;
    Sprite rightTitleBarPartImage, rightInactiveTitleBarPartImage;
    Sprite leftMiddlePartImage, rightMiddlePartImage;
    Sprite bottomLeftPartImage, bottomMiddlePartImage, bottomRightPartImage;

    SmallTimerDisplay* const timerDisplay;
    PlaylistInfoDisplay* const infoDisplay;
    Slider* const slider;
    PlaylistView* const playlistView;
    Button* const previousButton;
    Button* const playButton;
    Button* const pauseButton;
    Button* const stopButton;
    Button* const nextButton;
    Button* const ejectButton;
    PopupButton* const addButton;
    PopupButton* const removeButton;
    PopupButton* const selectButton;
    PopupButton* const miscButton;
    PopupButton* const listButton;

    bool oldSchoolMode = false;

    // Playing shows the timer, stopped hides it, paused and stalled leave it.
    PlayState state() const { return state_; }
    void setState(const PlayState& state);
    // Weak references handed on to the list; the owner clears them first.
    PlaylistViewDelegate* delegate() const { return delegate_; }
    void setDelegate(PlaylistViewDelegate* delegate);
    PlaylistViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(PlaylistViewDataSource* dataSource);
    // Copies oldSchoolMode into the five strips.
    void applyOldSchoolMode();
    std::array<PopupButton*, 5> popupButtons() const
    {
        return {addButton, removeButton, selectButton, miscButton, listButton};
    }

    void setupViews() override;
    void layoutForCurrentSize() override;
    void reloadPlaylist() override;
    void reloadSkin() override;
    void loadFrameImages();
    void loadMenuButtonImages();

protected:
    void draw(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void drawTitleBar(QPainter& painter, bool dimmed) const;

    PlaylistSliderScroller scroller_;
    PlaylistViewDelegate* delegate_ = nullptr;
    PlaylistViewDataSource* dataSource_ = nullptr;
    PlayState state_ = PlayState::stopped();
    bool forwardingKey_ = false;
};

} // namespace kavio
