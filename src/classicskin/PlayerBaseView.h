// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/BaseView.h"
#include "skin/Button.h"
#include "skin/PlayState.h"
#include "skin/Slider.h"
#include "skin/Sprite.h"
#include "skin/TransparentMapper.h"
#include "skin/Visualizer.h"

namespace kavio {

// The common base of the main window's normal view and shade strip: the
// title-bar buttons (menu, minimize, shade, close), the six transport
// buttons, the position slider, the visualizer, the playback state and the
// title bars (active, dimmed, and the alternate "egg" bars). The shade
// button is wired here; the plug-in gives every other control its action.
// The title-bar buttons show no image while the window is inactive and
// dimming is on; that flag follows the window's activation, never a paint.
// Main thread.
class PlayerBaseView : public BaseView {
    Q_OBJECT
public:
    explicit PlayerBaseView(QWidget* parent = nullptr);

    Button* const menuButton;
    Button* const closeButton;
    Button* const minimizeButton;
    Button* const shadeButton;
    Button* const previousButton;
    Button* const playButton;
    Button* const pauseButton;
    Button* const stopButton;
    Button* const nextButton;
    Button* const ejectButton;
    Slider* const positionSlider;
    Visualizer* const visualizer;

    // The width the unshaded title bars are cut at: the window's width.
    int titleBarWidth = 275;
    PlayState state = PlayState::stopped();
    bool eggMode = false;
    bool positionSliderLocked = false;

    Sprite normalTitleBar;
    Sprite normalDimmedTitleBar;
    Sprite eggTitleBar;
    Sprite eggDimmedTitleBar;

    void setupViews() override;
    void reloadSkin() override;
    void layoutTitleBarButtons();
    void addTransportControls();
    // Shows `state`; each form does it its own way.
    virtual void updateState();
    void loadTitleBarImages();
    void loadTitleBarCursors();
    // Sets the title-bar buttons' inactive flag from the window's activation
    // and the dimming setting (run on activation changes, reloads, and by
    // the owner after it changed dimTitleBarWhenInactive).
    void updateTitleBarButtons();
    // The title bar the next paint draws.
    const Sprite& currentTitleBar() const;

protected:
    bool event(QEvent* event) override;
    void draw(QPainter& painter) override;
    void drawTitleBar(QPainter& painter);
    // Puts an own control on top of the ones added before and shows it.
    void addSubview(QWidget* view);
};

} // namespace kavio
