// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlaylistBaseView.h"
#include "skin/PlSongDisplay.h"
#include "skin/Sprite.h"

namespace kavio {

// The shaded playlist window: a 14-high strip of any width tiled from the
// four shade pieces of PLEDIT, with the current track's title and length
// (the plug-in fills the song display), the two title-bar buttons and the
// resize handle. Main thread.
class PlaylistShadeView : public PlaylistBaseView {
    Q_OBJECT
public:
    explicit PlaylistShadeView(QWidget* parent = nullptr);

    Sprite leftTitleBarPartImage;
    Sprite middleTitleBarPartImage;
    Sprite rightTitleBarPartImage;
    Sprite rightInactiveTitleBarPartImage;
    PlSongDisplay* const plSongDisplay;

    void setupViews() override;
    void layoutForCurrentSize() override;
    void reloadSkin() override;
    void loadFrameImages();

protected:
    void draw(QPainter& painter) override;
    bool event(QEvent* event) override;
};

} // namespace kavio
