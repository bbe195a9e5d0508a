// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHost.h"
#include "support/XProperties.h"
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/MLWindow.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kavio::test {
namespace {

// Runs under Xvfb on the xcb platform (a separate CTest entry).
TEST(X11WindowTitleTest, EverySkinnedWindowHasARealTitleAndTheMainOneNamesWhatPlays)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t netName = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");

    // The configuration is shared by the whole process, so the test starts from defaults and does
    // not depend on what ran before it.
    ClassicSkinConfig::shared() = ClassicSkinConfig();
    FakeHost host;
    FakeQueue queue;
    queue.fill(3);
    // Letters outside ASCII show whether the title reaches the server as proper UTF-8.
    queue.items[1].title = QStringLiteral("Ärtist - Sång");
    auto plugin = std::make_unique<ClassicSkinPlugin>(host, queue, nullptr);
    plugin->start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // Reads both title properties from the server: first _NET_WM_NAME, which must be of type
    // UTF8_STRING, then the older WM_NAME in whatever type it was stored.
    const auto titles = [&](const Window* w) {
        const auto id = static_cast<xcb_window_t>(w->winId());
        return std::pair{windowProperty(c, id, netName, utf8), windowProperty(c, id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY)};
    };
    const std::vector<std::pair<Window*, const char*>> windows{{plugin->mainWindow(), "Kavio"},
                                                               {plugin->playlistWindow(), "Kavio Playlist"},
                                                               {plugin->equalizerWindow(), "Kavio Equalizer"},
                                                               {plugin->albumArtWindow(), "Kavio Album Art"},
                                                               {plugin->mediaLibraryWindow(), "Kavio Media Library"}};
    for (const auto& [window, expected] : windows) {
        // Stops here if a window is not up, before its properties are read.
        ASSERT_TRUE(window->isVisible()) << expected;
        const auto [net, icccm] = titles(window);
        EXPECT_EQ(net, expected);
        EXPECT_EQ(icccm, expected);
    }

    // Playing, and paused: the entry's title; stopped: the program's name.
    queue.active = 1;
    // Entry 1 is the active one, so its title is expected in front of the program's name. The
    // stopped state must drop it again although the entry stays active.
    const std::vector<std::pair<State, std::string>> states{{State::playing(), "Ärtist - Sång - Kavio"},
                                                            {State::paused(), "Ärtist - Sång - Kavio"},
                                                            {State::stopped(), "Kavio"}};
    for (const auto& [state, expected] : states) {
        // The state is set first because playbackStateChanged() carries no state itself.
        host.state = state;
        plugin->playbackStateChanged();
        QCoreApplication::processEvents();
        // Only the UTF-8 property is compared, as this title is not plain ASCII.
        EXPECT_EQ(titles(plugin->mainWindow()).first, expected);
    }
    // Hidden and shown again, the window keeps its title.
    plugin->equalizerWindow()->setIsVisible(false);
    plugin->equalizerWindow()->setIsVisible(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(plugin->equalizerWindow()).first, "Kavio Equalizer");
    // The plugin goes while the host and queue it was given still exist. Then the shared
    // configuration returns to defaults for later tests.
    plugin.reset();
    ClassicSkinConfig::shared() = ClassicSkinConfig();
}

} // namespace
} // namespace kavio::test
