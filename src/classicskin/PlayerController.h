// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/WindowController.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <optional>

namespace kavio {

class Button;
class PlayerWindow;
class Slider;

// The main window's controller: copies the player's state into the main
// window's views (time digits, position, volume and balance, stream
// information, the toggle buttons, the clutter bar, the title display and
// the visualizer) and turns its presses and drags into host commands, with
// feedback texts in the title display. The transport handlers also serve
// the playlist window's transport buttons, and the volume and balance
// handlers the equalizer's shade strip. The mouse wheel over the main
// window changes the volume by kWheelVolumeStep a notch; the title display
// shows the volume while the wheel turns and the title again
// kWheelFeedbackMs after the last notch.
class PlayerController : public WindowController {
    Q_OBJECT
public:
    static constexpr int kWheelVolumeStep = 5;
    static constexpr int kWheelFeedbackMs = 1000;

    PlayerController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue, PlayerWindow& window);

    // Fills and wires the window's current content view (at start and
    // after shading swapped it), and installs the shade handler that does
    // it again.
    void setUpView();
    void installShadeHandler();

    // ------------------------------------------------ refreshes
    void updateMainWindow();
    void showPlayState(const PlayState& state);
    void updateStreamInfo();
    void updateVolumeAndBalance();
    void updateToggleButtons();
    void updateClutterBar();
    void updateTitleDisplaySettings();
    void applyVisualizerSettings();
    // The title display's text until the next one.
    void showTitle(const QString& text);
    // A feedback text (a slider's value, a clutter-bar item) until the next
    // title: in the title display, or in the stream line of a skin that
    // shows feedback there.
    void showFeedback(const QString& text);
    // The track's length for the digits and the position bar.
    void setDuration(std::optional<double> duration);
    // One display tick: the digits and the position bar at `seconds`, then
    // the visualizer with the samples its type needs.
    void showPosition(long long seconds);
    void updateVisualizer();
    // Lets the display tick pace the title's marquee (true), or its own
    // timer again (false).
    void setTitleFollowsTick(bool follow);
    // One display tick for the title's marquee, `elapsedMs` after the last.
    void advanceTitle(int elapsedMs);
    // Shows or hides the time digits (the pause blink).
    void setTimeShown(bool shown);

    // ------------------------------------------------ handlers
    void previousPressed();
    void playPressed();
    void pausePressed();
    void stopPressed();
    void nextPressed();
    void ejectPressed();
    void volumeChanged(Slider* sender);
    void volumeWheeled(int notches);
    void balanceChanged(Slider* sender);
    void positionChanged(Slider* sender);
    void minimizePressed();
    void closePressed();
    void menuButtonPressed(Button* sender);
    void playlistButtonPressed();
    void equalizerButtonPressed();
    void repeatButtonPressed();
    void shuffleButtonPressed();
    void clutterBarOverItem(int item);
    void clutterBarSelectedItem(std::optional<int> item);
    void visualizerStyleChanged();
    void filesDragged(const QStringList& paths);

private:
    void wireView();

    PlayerWindow* window_;
    QTimer wheelFeedbackEnd_;
    bool titleFollowsTick_ = false;
    // The visualizer's samples of the current tick.
    std::array<float, 512> samples_{};
};

} // namespace kavio
