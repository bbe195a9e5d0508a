// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/QtWindowSystem.h"

#include "platform/log/Logger.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kavio {

namespace {

// Carries out window requests on Qt widgets and answers questions about screens, stacking and
// focus. Rectangles and points pass through one vertical flip about the primary screen, whose
// geometry is read afresh for each request, so a change of screens needs no update here. Showing a
// window also hands it to the cover tracker, which isCovered() later asks. The taskbar state goes
// past Qt, straight to the X server, with the helpers below looking up atoms and reading the
// window's present state.
const Logger& log()
{
    static const Logger logger{"QtWindowSystem"};
    return logger;
}

// With no primary screen the rectangle is empty, and the conversions then flip about y = 0.
QRectF primaryGeometry()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

// The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE means that
// no reply came. The call waits for the server, and the reply is the caller's to free.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0,
                                                            static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Whether the window's _NET_WM_STATE already lists `atom`.
bool stateHas(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state, xcb_atom_t atom)
{
    // Reads without deleting the property; the length counts 32-bit units, so up to 1024 atoms are
    // seen.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply)
        return false;
    bool found = false;
    // A window without the property still gets a reply, with format 0 and no type, and counts as
    // not having the atom.
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are 3 atoms.
        const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == atom;
    }
    std::free(reply);
    return found;
}

} // namespace

// Built at the first call and shared from then on, so all callers use the same cover tracker.
QtWindowSystem& QtWindowSystem::instance()
{
    static QtWindowSystem system;
    return system;
}

// The result's y is the rectangle's bottom edge measured up from the primary's bottom. On a 1080
// high primary at y = 0, a rectangle at y = 100 with height 200 gets 1080 - 300 = 780.
ScreenRect QtWindowSystem::fromQt(const QRectF& rect, const QRectF& primary)
{
    return {rect.x(), primary.y() + primary.height() - (rect.y() + rect.height()), rect.width(), rect.height()};
}

// The same flip undoes itself: y = 780 with height 200 gives 1080 - 980 = 100 again.
QRectF QtWindowSystem::toQt(const ScreenRect& rect, const QRectF& primary)
{
    return {rect.x, primary.y() + primary.height() - (rect.y + rect.height), rect.width, rect.height};
}

std::vector<ScreenInfo> QtWindowSystem::screens() const
{
    // Every screen is flipped about the primary, not about itself, so that all of them share one
    // frame.
    const QRectF primary = primaryGeometry();
    std::vector<ScreenInfo> out;
    QList<QScreen*> list = QGuiApplication::screens();
    // The primary screen comes first.
    if (QScreen* p = QGuiApplication::primaryScreen(); p && list.removeOne(p))
        list.prepend(p);
    for (const QScreen* screen : list)
        out.push_back(
            {fromQt(QRectF(screen->geometry()), primary), fromQt(QRectF(screen->availableGeometry()), primary)});
    return out;
}

// A point has no height to take off: y = 100 on a 1080 high primary becomes 980.
QPointF QtWindowSystem::toScreenFrame(const QPointF& globalPosition) const
{
    const QRectF primary = primaryGeometry();
    return {globalPosition.x(), primary.y() + primary.height() - globalPosition.y()};
}

void QtWindowSystem::setFrame(QWidget* window, const ScreenRect& frame)
{
    if (!window)
        return;
    const QRectF r = toQt(frame, primaryGeometry());
    // Rounds to the nearest pixel, halves away from zero, so positions left of or above the origin
    // are not pulled towards it as a plain cast would do.
    const auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    window->setGeometry(px(r.x()), px(r.y()), px(r.width()), px(r.height()));
}

void QtWindowSystem::setVisible(QWidget* window, bool visible)
{
    if (!window)
        return;
    window->setVisible(visible);
    if (visible)
        covers_.watch(window);
}

// Qt still calls a minimized window visible, hence the second test.
bool QtWindowSystem::isShown(const QWidget* window) const
{
    return window && window->isVisible() && !window->isMinimized();
}

bool QtWindowSystem::isCovered(const QWidget* window) const { return isShown(window) && covers_.isCovered(window); }

void QtWindowSystem::orderFront(QWidget* window)
{
    if (window)
        window->raise();
}

// Raising changes only the stacking; the keyboard focus has to be asked for separately.
void QtWindowSystem::makeKeyAndOrderFront(QWidget* window)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}

bool QtWindowSystem::isKeyWindow(const QWidget* window) const { return window && window->isActiveWindow(); }

void QtWindowSystem::setAlwaysOnTop(QWidget* window, bool onTop)
{
    if (!window)
        return;
    // setWindowFlags would re-create the native window; the handle's flag doesn't.
    window->winId();
    // The handle exists only once the widget has a native window, which winId() above forces.
    if (QWindow* handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void QtWindowSystem::setSkipTaskbar(QWidget* window)
{
    if (!window || !qGuiApp)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return; // Not on X11: no taskbar state to set.
    xcb_connection_t* connection = x11->connection();
    if (!connection)
        return;
    // winId() creates the native window if there is none, so this works before the first show too.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) {
        log().error("Can't keep a window off the taskbar: no window state atoms");
        return;
    }
    // An unmapped window carries its state in the property (Qt merges its own
    // states into it when mapping); a mapped one asks the window manager.
    if (!stateHas(connection, id, state, skipTaskbar))
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    // For a mapped window the request is a client message, which the window manager acts on.
    if (window->isVisible()) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
        if (roots.rem > 0) {
            xcb_client_message_event_t event;
            // Clears the fields not set below as well, so no stray stack bytes are sent.
            std::memset(&event, 0, sizeof(event));
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = state;
            event.data.data32[0] = 1; // add
            event.data.data32[1] = skipTaskbar;
            event.data.data32[2] = 0;
            event.data.data32[3] = 1; // from a normal application
            // Sent to the root window with the substructure masks, which is how it reaches the
            // window manager; the window concerned is named inside the event.
            xcb_send_event(connection, 0, roots.data->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
    }
    // xcb buffers requests, so without the flush they could sit unsent until something else writes
    // to the connection.
    xcb_flush(connection);
}

} // namespace kavio
