// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlaylistViewScroller.h"

#include <QPointer>

namespace kavio {

class Slider;

// The playlist window's skinned scroll slider as the list sees it: hidden
// when everything fits, its integer value the first row shown (the playlist
// cell counts from the top). A slider that is gone reads as hidden at 0.
// Main thread.
class PlaylistSliderScroller : public PlaylistViewScroller {
public:
    explicit PlaylistSliderScroller(Slider* slider);

    bool isScrollerHidden() const override;
    void setScrollerHidden(bool hidden) override;
    void setScrollerMaximum(int maximum) override;
    int scrollerValue() const override;
    void setScrollerValue(int value) override;
    bool isScrollerTracking() const override;

private:
    QPointer<Slider> slider_;
};

} // namespace kavio
