// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/Window.h"
#include "classicskin/WindowRecords.h"

namespace kavio {

// The equalizer window: EqualizerNormalView, or EqualizerShadeView while
// shaded; it doubles in size. Main thread only.
class EqualizerWindow : public Window {
    Q_OBJECT
public:
    using Window::Window;

    QString windowIdentifier() const override { return WindowRecords::equalizerId; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;
};

} // namespace kavio
