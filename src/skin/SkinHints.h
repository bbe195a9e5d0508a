// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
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

    // One placed element: the stem of its keys, where the classic main
    // window has it and its size there.
    struct PlacedElement {
        Place place;
        const char* stem; // "mainwin<stem>X", "mainwin<stem>Y"
        QPoint classic;
        QSize size;
    };
    // Every placed element, in the order of Place. The title's size is its
    // display's frame (the width the classic "mainwinTextWidth").
    static constexpr std::array<PlacedElement, kPlaceCount> kPlaces = {{
        {Place::visualizer, "Vis", {24, 43}, {76, 16}},
        {Place::text, "Text", {111, 27}, {154, 12}},
        {Place::infobar, "Infobar", {112, 43}, {153, 6}},
        {Place::number0, "Number0", {36, 26}, {9, 13}},
        {Place::number1, "Number1", {48, 26}, {9, 13}},
        {Place::number2, "Number2", {60, 26}, {9, 13}},
        {Place::number3, "Number3", {78, 26}, {9, 13}},
        {Place::number4, "Number4", {90, 26}, {9, 13}},
        {Place::playStatus, "PlayStatus", {24, 28}, {11, 9}},
        {Place::volume, "Volume", {107, 57}, {68, 13}},
        {Place::balance, "Balance", {177, 57}, {38, 13}},
        {Place::position, "Position", {16, 72}, {249, 10}},
        {Place::previous, "Previous", {16, 88}, {23, 18}},
        {Place::play, "Play", {39, 88}, {23, 18}},
        {Place::pause, "Pause", {62, 88}, {23, 18}},
        {Place::stop, "Stop", {85, 88}, {23, 18}},
        {Place::next, "Next", {108, 88}, {22, 18}},
        {Place::eject, "Eject", {136, 89}, {22, 16}},
        {Place::equalizerButton, "EQButton", {219, 58}, {23, 12}},
        {Place::playlistButton, "PLButton", {242, 58}, {23, 12}},
        {Place::shuffle, "Shuffle", {164, 89}, {47, 15}},
        {Place::repeat, "Repeat", {210, 89}, {28, 15}},
        {Place::minimize, "Minimize", {244, 3}, {9, 9}},
        {Place::shade, "Shade", {254, 3}, {9, 9}},
        {Place::close, "Close", {264, 3}, {9, 9}},
    }};
    static constexpr bool placesInOrder()
    {
        for (std::size_t i = 0; i < kPlaceCount; ++i)
            if (kPlaces[i].place != Place(i))
                return false;
        return true;
    }

    // The classic main window's places.
    static constexpr std::array<QPoint, kPlaceCount> classicPlaces()
    {
        std::array<QPoint, kPlaceCount> places{};
        for (std::size_t i = 0; i < kPlaceCount; ++i)
            places[i] = kPlaces[i].classic;
        return places;
    }
    // An element's size.
    static constexpr QSize size(Place p) { return kPlaces[std::size_t(p)].size; }

    QPoint place(Place p) const { return places[std::size_t(p)]; }
    // Where an element lies: its place and its size.
    QRect frame(Place p) const { return QRect(place(p), size(p)); }

    std::array<QPoint, kPlaceCount> places = classicPlaces();
    QSize mainWindowSize{275, 116}; // "mainwinWidth", "mainwinHeight"
    int textWidth = size(Place::text).width(); // "mainwinTextWidth": the scrolling title's width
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

static_assert(SkinHints::placesInOrder(), "kPlaces lists the places in the order of Place");

} // namespace kavio
