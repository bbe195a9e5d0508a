// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/WindowController.h"

#include <vector>

class QWidget;

namespace kavio {

class Button;
class EqualizerWindow;

// The equalizer window's controller: shows the host's equalizer values and
// switches, sends slider moves and presses back (with a feedback text per
// band in the main window's title display), and binds the shade strip's
// volume and balance to the main window's handlers.
class EqualizerController : public WindowController {
    Q_OBJECT
public:
    EqualizerController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue, EqualizerWindow& window);

    // Fills and wires the window's current content view (at start and
    // after shading swapped it), and installs the shade handler that does
    // it again.
    void setUpView();
    void installShadeHandler();

    void updateEqualizerWindow();
    void updateVolumeAndBalance();

    void equalizerOnOffPressed();
    void equalizerAutoPressed();
    void equalizerPresetPressed(Button* sender);
    void equalizerChanged(QWidget* sender, const std::vector<int>& values);

private:
    void wireView();

    EqualizerWindow* window_;
};

} // namespace kavio
