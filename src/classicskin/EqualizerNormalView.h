// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/EqualizerBaseView.h"
#include "skin/EqGraphThingy.h"
#include "skin/Slider.h"

#include <functional>
#include <vector>

namespace kavio {

// The equalizer window in its normal form, 275 x 116: the EQMAIN
// background, the ON, AUTO and PRESETS buttons, the curve graph and eleven
// vertical sliders (preamp, then the ten bands). Slider values s (0-63, 63
// at the top) mirror the player's equalizer values e = 63 - s; 31-33 snap
// to the centre 32. Three areas beside the preamp set every slider at once.
// Every change goes to equalizerChangedHandler. Main thread.
class EqualizerNormalView : public EqualizerBaseView {
    Q_OBJECT
public:
    explicit EqualizerNormalView(QWidget* parent = nullptr);

    static constexpr int maxValue = 63;

    Sprite backgroundImage;
    Button* const enableEqButton;
    Button* const autoButton;
    Button* const presetButton;
    EqGraphThingy* const graphThingy;
    std::vector<Slider*> sliders;
    // The control that changed (null for a click area) and sliderValues().
    std::function<void(QWidget*, const std::vector<int>&)> equalizerChangedHandler;

    void setupViews() override;
    void reloadSkin() override;
    void createSliders();
    std::vector<int> sliderValues() const;
    // The player's 11 equalizer values, preamp first.
    void setValues(const std::vector<int>& values);
    void updateGraph();
    void sliderChanged(QWidget* sender);
    // The slider value a click at `windowLocation` (window coordinates, y up
    // from the bottom-left corner, window pixels) sets, if it hits an area.
    static std::optional<int> clickAreaValue(const QPointF& windowLocation);

protected:
    void draw(QPainter& painter) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kavio
