// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// The vertical slider beside the playlist list, as the list sees it. Its
// owner adapts the skinned slider to this and, when the user moves the
// slider, calls PlaylistView::sliderMoved(). Main thread.
class PlaylistViewScroller {
public:
    virtual ~PlaylistViewScroller() = default;
    virtual bool isScrollerHidden() const = 0;
    virtual void setScrollerHidden(bool hidden) = 0;
    virtual void setScrollerMaximum(int maximum) = 0;
    virtual int scrollerValue() const = 0;
    virtual void setScrollerValue(int value) = 0;
    // True while the user drags the knob (the list then leaves the value alone).
    virtual bool isScrollerTracking() const = 0;
};

} // namespace kavio
