// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ResizeHandleView.h"
#include "skin/Button.h"

namespace kavio {

// What the playlist window's two content views share: the close and shade
// buttons at the right of the title strip (only their pressed sprites are
// set; the frame art shows through at rest), the resize handle at the
// bottom-right corner with its own skin cursor (the grip test and the
// resizing are the window's), and the hooks the two forms fill in. Every
// size change re-lays the parts. Main thread.
class PlaylistBaseView : public ResizeHandleView {
    Q_OBJECT
public:
    explicit PlaylistBaseView(QWidget* parent = nullptr);

    Button* const closeButton;
    Button* const shadeButton;

    // Refreshes the list from the play queue (the normal form has one).
    virtual void reloadPlaylist() { }
    // Places, wires and adds the two title-bar buttons.
    void setupTitleBarButtons();
    // Positions the parts for the current size.
    virtual void layoutForCurrentSize();
    // The area over which the resize cursor shows: the 19 x 19 square at the
    // bottom-right corner, or a 9 x 14 column left of the shade button in the
    // shade strip.
    QRectF resizeHandleRect() const override;
    // Cuts the two buttons' pressed sprites from PLEDIT (the shade button's
    // from x 150 when the window is shaded, else 62).
    void loadTitleBarButtonImages();
    // The window counts as shaded: it is a skinned window in shade mode.
    bool isWindowShaded() const;

    void setupViews() override;
    void reloadSkin() override;

protected:
    void frameChanged() override;
    // Adds a subview on top of the ones before and shows it.
    static void addSubview(QWidget* view);
};

} // namespace kavio
