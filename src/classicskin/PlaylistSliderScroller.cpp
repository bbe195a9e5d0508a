// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistSliderScroller.h"

#include "skin/Slider.h"

namespace kavio {

// Passes the list's scroll requests on to a skinned slider. The pointer is guarded and turns null
// when the slider is destroyed, so each call checks it first and then does nothing or gives a
// default.
PlaylistSliderScroller::PlaylistSliderScroller(Slider* slider)
    : slider_(slider)
{
}

// Asks for the slider's own hidden flag, so a slider in a window that isn't on screen doesn't
// count as hidden.
bool PlaylistSliderScroller::isScrollerHidden() const { return !slider_ || slider_->isHidden(); }

void PlaylistSliderScroller::setScrollerHidden(bool hidden)
{
    if (slider_)
        slider_->setVisible(!hidden);
}

void PlaylistSliderScroller::setScrollerMaximum(int maximum)
{
    if (slider_)
        slider_->setMaxValue(maximum);
}

int PlaylistSliderScroller::scrollerValue() const { return slider_ ? slider_->integerValue() : 0; }

void PlaylistSliderScroller::setScrollerValue(int value)
{
    if (slider_)
        slider_->setIntegerValue(value);
}

bool PlaylistSliderScroller::isScrollerTracking() const { return slider_ && slider_->isTracking(); }

} // namespace kavio
