// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/X11ImagePut.h"

#include "platform/log/Logger.h"

#include <QGuiApplication>
#include <QImage>
#include <QSysInfo>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kavio {

namespace {

// Sends a rectangle of an image to an X window in one request when its pixels can go unconverted,
// and otherwise reports false so that the caller can draw another way. put() drives it: it renews
// the cached connection when the application object changes, reads the server's limits once per
// connection, gets the window's layout from layoutOf(), and packs the rows into a buffer before
// sending. Layouts and graphics contexts are kept between calls, so a repeated put to the same
// window waits for no reply.
const Logger& log()
{
    static const Logger logger{"X11ImagePut"};
    return logger;
}

// The server's pixel layout for `depth`: 32 bits a pixel, rows padded to 32.
bool wordPixels(const xcb_setup_t* setup, std::uint8_t depth)
{
    // The first format listed for the depth decides; a depth the server doesn't list gives false.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == depth)
            return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    return false;
}

// True colour with red, green and blue in the bytes QImage's words keep them.
bool wordVisual(const xcb_setup_t* setup, xcb_visualid_t id)
{
    // Visuals are nested in depths, and depths in screens, so all three levels are searched for
    // the id. The masks ask for red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as in a
    // QImage word 0xAARRGGBB.
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem > 0; xcb_screen_next(&s))
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
                if (v.data->visual_id == id)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000u &&
                           v.data->green_mask == 0xff00u && v.data->blue_mask == 0xffu;
    return false;
}

} // namespace

X11ImagePut& X11ImagePut::instance()
{
    // Never destroyed: the X connection is gone by the time statics end.
    static auto* put = new X11ImagePut();
    return *put;
}

X11ImagePut::Layout X11ImagePut::layoutOf(unsigned window)
{
    if (const auto it = layouts_.find(window); it != layouts_.end())
        return it->second;
    xcb_connection_t* c = connection_;
    Layout layout;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, window), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // The depth comes from the geometry and the visual from the attributes; if either reply is
    // missing, the layout stays unusable.
    if (attributes && geometry) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        layout.depth = geometry->depth;
        layout.usable = (layout.depth == 24 || layout.depth == 32) && wordPixels(setup, layout.depth) &&
                        wordVisual(setup, attributes->visual);
    }
    // Logged once per window, because a refusal is cached below just like a usable layout.
    if (!layout.usable)
        log().info("Window %d takes its pixels through the backing store's flush (depth %d)",
                   {int(window), int(layout.depth)});
    // xcb allocates replies with malloc and leaves them to the caller; freeing a null one does
    // nothing.
    std::free(attributes);
    std::free(geometry);
    layouts_[window] = layout;
    return layout;
}

unsigned X11ImagePut::contextFor(unsigned window, std::uint8_t depth)
{
    // A graphics context isn't tied to the window it was made with but to its root and depth,
    // hence the cache by depth.
    if (const auto it = contexts_.find(depth); it != contexts_.end())
        return it->second;
    xcb_connection_t* c = connection_;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    contexts_[depth] = gc;
    return gc;
}

bool X11ImagePut::put(QWindow& window, const QImage& image, const QRect& rect)
{
    if (qGuiApp != application_) {
        // Another application object: what was learnt of the last one's
        // server goes. Its connection is asked once, not at every frame.
        application_ = qGuiApp;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        connection_ = x11 ? x11->connection() : nullptr;
        // Makes the server checks below run again for the new connection. Window and context ids
        // belong to the old one, so both caches are emptied too.
        setupRead_ = false;
        layouts_.clear();
        contexts_.clear();
    }
    xcb_connection_t* c = connection_;
    if (!c || xcb_connection_has_error(c))
        return false;
    if (!setupRead_) {
        setupRead_ = true;
        const xcb_setup_t* setup = xcb_get_setup(c);
        // True when both sides are little-endian or both big-endian; otherwise each word would
        // need its bytes swapped.
        const bool sameOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                               (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
        // The length is counted in units of four bytes: 65535 means 262140 bytes.
        maxRequestBytes_ = std::uint64_t(xcb_get_maximum_request_length(c)) * 4;
        serverUsable_ = sameOrder;
    }
    // A rectangle reaching outside the image would make the row copy below read beyond its pixels.
    if (!serverUsable_ || rect.isEmpty() || !image.rect().contains(rect))
        return false;
    const auto id = static_cast<unsigned>(window.winId());
    if (!id)
        return false;
    const Layout layout = layoutOf(id);
    const QImage::Format format = image.format();
    // A depth-24 window ignores the words' top byte, as the backing store's
    // own upload does (its image may be premultiplied ARGB32 there too).
    const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
    if (!layout.usable || (layout.depth == 24 && format != QImage::Format_RGB32 && !premultiplied) ||
        (layout.depth == 32 && !premultiplied))
        return false;
    const auto w = static_cast<std::size_t>(rect.width());
    const auto h = static_cast<std::size_t>(rect.height());
    const std::uint64_t bytes = std::uint64_t(w) * h * 4;
    // The request's fixed part takes 24 bytes. With a limit of 262140, 256 by 255 pixels need
    // 261144 bytes and fit, while 256 by 256 need 262168 and are refused.
    if (bytes + 24 > maxRequestBytes_)
        return false;
    // PutImage expects the rows of the rectangle back to back, while in the image they are a full
    // line apart. At 32 bits a pixel no row needs padding. The buffer is a member so that its
    // memory is reused from call to call.
    pixels_.resize(w * h);
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(pixels_.data() + y * w,
                    reinterpret_cast<const std::uint32_t*>(image.constScanLine(rect.y() + int(y))) + rect.x(), w * 4);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, contextFor(id, layout.depth), std::uint16_t(w), std::uint16_t(h),
                  std::int16_t(rect.x()), std::int16_t(rect.y()), 0, layout.depth, std::uint32_t(bytes),
                  reinterpret_cast<const std::uint8_t*>(pixels_.data()));
    // Without the flush the request could wait in xcb's output buffer.
    xcb_flush(c);
    // True means the request was handed over; the server's answer isn't awaited, so an error there
    // doesn't show here.
    return true;
}

} // namespace kavio
