// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistWindow.h"
#include "support/XProperties.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kavio::test {
namespace {

std::vector<xcb_atom_t> windowState(xcb_connection_t* c, xcb_window_t w)
{
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, internAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 1024), nullptr);
    std::vector<xcb_atom_t> out;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        out.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

// Runs under Xvfb on the xcb platform (a separate CTest entry).
TEST(X11TaskbarTest, EverySkinnedWindowButTheMainOneSkipsTheTaskbar)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();

    PlayerWindow main;
    EqualizerWindow eq;
    PlaylistWindow playlist;
    AlbumArtWindow albumArt;
    for (Window* w : std::initializer_list<Window*>{&main, &eq, &playlist, &albumArt}) {
        w->setContentSize(QSizeF(275, 116));
        w->setFrameOrigin({100, 100});
        w->setShaded(false);
        w->setIsVisible(true);
    }
    // The state is written while the window is mapped; the property reads
    // below are round trips to the server.
    QCoreApplication::processEvents();
    const xcb_atom_t skip = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const auto has = [&](QWidget& w) {
        const auto state = windowState(c, static_cast<xcb_window_t>(w.winId()));
        return std::find(state.begin(), state.end(), skip) != state.end();
    };
    EXPECT_FALSE(has(main));
    EXPECT_TRUE(has(eq));
    EXPECT_TRUE(has(playlist));
    EXPECT_TRUE(has(albumArt));
    // Hidden and shown again (the window manager drops the state of a
    // withdrawn window): still off the taskbar, the state listed once.
    eq.setIsVisible(false);
    eq.setIsVisible(true);
    QCoreApplication::processEvents();
    const auto state = windowState(c, static_cast<xcb_window_t>(eq.winId()));
    EXPECT_EQ(std::count(state.begin(), state.end(), skip), 1);
}

} // namespace
} // namespace kavio::test
