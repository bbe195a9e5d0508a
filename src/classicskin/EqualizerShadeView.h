// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/EqualizerBaseView.h"
#include "skin/Slider.h"

#include <functional>

namespace kavio {

// The equalizer window rolled up into its 275 x 14 strip (EQ_EX sheet),
// with a small volume and a small balance slider next to the shade and
// close buttons. Main thread.
class EqualizerShadeView : public EqualizerBaseView {
    Q_OBJECT
public:
    explicit EqualizerShadeView(QWidget* parent = nullptr);

    Slider* const volumeSlider;
    Slider* const balanceSlider;
    std::function<void(Slider*)> volumeChangedHandler;
    std::function<void(Slider*)> balanceChangedHandler;

    void setupViews() override;
    void reloadSkin() override;
};

} // namespace kavio
