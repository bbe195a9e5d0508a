// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/X11CoverTracker.h"

#include "platform/log/Logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kavio {

namespace {

// Keeps a set of covered windows up to date from the X server's events. watch() asks the server
// for visibility reports on a window and, the first time it gets that far, installs this object as
// the application's native event filter. The filter then moves window ids in and out of covered_,
// and isCovered() only looks there, so asking costs no request to the server.
const Logger& log()
{
    static const Logger logger{"X11CoverTracker"};
    return logger;
}

xcb_connection_t* x11Connection()
{
    // Null without an application object or off X11, which is what turns watch() into a no-op
    // there.
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

X11CoverTracker::~X11CoverTracker()
{
    // The application may be gone before this object, so its instance is tested before use.
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11CoverTracker::watch(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A window already watched stops here, which spares it another round trip to the server.
    if (!id || watched_.count(id))
        return;
    if (!installed_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        installed_ = true;
    }
    // Qt's own event mask stays; visibility reports join it.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes) {
        log().error("Can't read the event mask of window %d: it is drawn as if never covered", {int(id)});
        return;
    }
    // Setting the event mask replaces this client's whole mask for the window. Writing the
    // visibility bit alone would cut Qt off from the events it selected, such as input and
    // exposure.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // Reached only after a successful read: a window whose mask couldn't be read stays unwatched,
    // and a later watch() tries again.
    watched_.insert(id);
}

bool X11CoverTracker::isCovered(const QWidget* window) const
{
    // internalWinId() is used because winId() would create a native window just to answer a
    // question.
    if (!window || covered_.empty() || !window->internalWinId())
        return false;
    return covered_.count(static_cast<unsigned>(window->internalWinId())) != 0;
}

bool X11CoverTracker::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by a client with SendEvent; without it the plain event code
    // is left.
    switch (event->response_type & 0x7f) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto* v = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        if (!watched_.count(v->window))
            break;
        // A partly obscured window counts as uncovered, since some of it can still be seen.
        if (v->state == XCB_VISIBILITY_FULLY_OBSCURED)
            covered_.insert(v->window);
        else
            covered_.erase(v->window);
        break;
    }
    case XCB_EXPOSE:
        // Something of it shows again.
        covered_.erase(reinterpret_cast<const xcb_expose_event_t*>(event)->window);
        break;
    case XCB_UNMAP_NOTIFY:
        covered_.erase(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
        break;
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t w = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        covered_.erase(w);
        // The server may give the id to a new window later; forgetting it here lets watch() accept
        // that one.
        watched_.erase(w);
        break;
    }
    default:
        break;
    }
    // False in every case: the filter only observes, and Qt still handles the event.
    return false;
}

} // namespace kavio
