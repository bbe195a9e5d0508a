// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <cstdint>
#include <unordered_map>
#include <vector>

class QImage;
class QObject;
class QWindow;
struct xcb_connection_t;

namespace kavio {

// Puts a rectangle of a top-level window's backing-store image straight
// onto its X window, as one PutImage request of the image's own pixels.
// The backing store's flush instead uploads them to its server-side copy
// of the window and copies that to the window through a clip (four
// requests each time). The backing store's copy catches up by itself: what
// was painted into the backing store and not flushed is uploaded by its
// next flush that covers it. Only where the image's words are the window's
// pixels as they are: a server of the same byte order, a window of depth 24
// (RGB32 or premultiplied ARGB32 image) or 32 (premultiplied ARGB32 image)
// with 32-bit pixels and 8-bit red, green and blue masks in that order;
// anything else is left to the flush. Main thread.
class X11ImagePut {
public:
    static X11ImagePut& instance();

    X11ImagePut(const X11ImagePut&) = delete;
    X11ImagePut& operator=(const X11ImagePut&) = delete;

    // `rect` of `image` (the window's backing-store image, in its pixels)
    // onto the same place of `window`, sent at once; false, with nothing
    // sent, where that can't be done (not X11, another pixel layout, a
    // rectangle outside the image or too large for one request).
    bool put(QWindow& window, const QImage& image, const QRect& rect);

private:
    X11ImagePut() = default;

    // What one X window takes, asked of the server once per window.
    struct Layout {
        bool usable = false;
        std::uint8_t depth = 0;
    };
    Layout layoutOf(unsigned window);
    // The graphics context for drawables of this depth, made with `window`.
    unsigned contextFor(unsigned window, std::uint8_t depth);

    const QObject* application_ = nullptr; // the application object connection_ is of
    xcb_connection_t* connection_ = nullptr; // its X connection, none off X11
    bool setupRead_ = false;
    bool serverUsable_ = false;
    std::uint64_t maxRequestBytes_ = 0;
    std::unordered_map<unsigned, Layout> layouts_;
    std::unordered_map<std::uint8_t, unsigned> contexts_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace kavio
