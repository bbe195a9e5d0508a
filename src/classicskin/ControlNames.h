// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <vector>

class QWidget;

namespace kavio {

// The names screen readers read for the classic skin's controls: English
// texts of the string tables, the menus' own where a control does what a
// menu item does. Pure; any thread (naming a widget: main thread).
class ControlNames {
public:
    enum class Control {
        previous,
        play,
        pause,
        stop,
        next,
        eject,
        menu,
        minimize,
        shade,
        unshade,
        close,
        volume,
        balance,
        position,
        shuffle,
        repeat,
        equalizerWindow,
        playlistWindow,
        visualizer,
        equalizerOn,
        equalizerAuto,
        presets,
        preamp,
        equalizerCurve,
        playlist,
        albumArt,
        addStrip,
        removeStrip,
        selectStrip,
        miscStrip,
        listStrip,
    };

    static QString name(Control control);
    // Gives `widget` the name of `control`.
    static void name(QWidget* widget, Control control);
    // Names the six transport buttons: previous, play, pause, stop, next
    // and eject.
    static void nameTransport(const std::array<QWidget*, 6>& buttons);
    // An equalizer slider's name by its index: 0 the preamp, 1-10 the
    // bands by their frequency, "60 Hz" to "16 kHz".
    static QString equalizerSlider(int index);
    // The items of a pop-up strip of the playlist window, the lowest
    // first, named by what they do; empty for a control that is no strip.
    static std::vector<QString> stripItems(Control strip);
};

} // namespace kavio
