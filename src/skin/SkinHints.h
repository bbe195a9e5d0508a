// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>

#include <array>
#include <cstddef>
#include <optional>

namespace kavio {

// The main window's layout as the skin's skin.hints gives it: the window's
// size, where its buttons, displays and sliders sit, which of the optional
// displays show, and the text boxes' colours. Every value not given keeps
// the classic layout, so a skin without the file lays out as the classic
// main window does. Places are top-left corners in skin pixels of the main
// window.
struct SkinHints {
    // The placed elements, each read from "mainwin<stem>X" and "...Y".
    enum class Place : std::size_t {
        visualizer, // "Vis": the 76 x 16 visualizer
        text, // "Text": where the scrolling title's text starts (its top 3 below)
        infobar, // "Infobar": the one-line stream text (othertext)
        number0, // "Number0" .. "Number4": the time's five 9 x 13 cells
        number1, // (minus or hundreds, minutes, minutes, seconds, seconds)
        number2,
        number3,
        number4,
        playStatus, // "PlayStatus"
        volume, // "Volume"
        balance, // "Balance"
        position, // "Position"
        previous, // "Previous"
        play, // "Play"
        pause, // "Pause"
        stop, // "Stop"
        next, // "Next"
        eject, // "Eject"
        equalizerButton, // "EQButton"
        playlistButton, // "PLButton"
        shuffle, // "Shuffle"
        repeat, // "Repeat"
        minimize, // "Minimize"
        shade, // "Shade"
        close, // "Close"
    };
    static constexpr std::size_t kPlaceCount = std::size_t(Place::close) + 1;

    // The classic main window's places.
    static constexpr std::array<QPoint, kPlaceCount> classicPlaces()
    {
        return {QPoint(24, 43),  QPoint(111, 27), QPoint(112, 43), QPoint(36, 26),  QPoint(48, 26),
                QPoint(60, 26),  QPoint(78, 26),  QPoint(90, 26),  QPoint(24, 28),  QPoint(107, 57),
                QPoint(177, 57), QPoint(16, 72),  QPoint(16, 88),  QPoint(39, 88),  QPoint(62, 88),
                QPoint(85, 88),  QPoint(108, 88), QPoint(136, 89), QPoint(219, 58), QPoint(242, 58),
                QPoint(164, 89), QPoint(210, 89), QPoint(244, 3),  QPoint(254, 3),  QPoint(264, 3)};
    }

    QPoint place(Place p) const { return places[std::size_t(p)]; }

    std::array<QPoint, kPlaceCount> places = classicPlaces();
    QSize mainWindowSize{275, 116}; // "mainwinWidth", "mainwinHeight"
    int textWidth = 154; // "mainwinTextWidth": the scrolling title's width
    bool visualizerVisible = true; // "mainwinVisVisible"
    bool textVisible = true; // "mainwinTextVisible"
    bool othertextVisible = false; // "mainwinOthertextVisible": the stream text line
    // "mainwinOthertextIsStatus": feedback (volume, balance, seek) shows in
    // the stream text line rather than in the title.
    bool othertextIsStatus = false;
    bool streaminfoVisible = true; // "mainwinStreaminfoVisible": kbps, kHz, mono/stereo
    bool menurowVisible = true; // "mainwinMenurowVisible": the clutter bar
    // "textboxBGColor", "textboxFGColor": the title's and the stream text's
    // background and text colours, over those the TEXT sheet gives.
    std::optional<QColor> textboxBackground;
    std::optional<QColor> textboxText;

    friend bool operator==(const SkinHints&, const SkinHints&) = default;
};

} // namespace kavio
