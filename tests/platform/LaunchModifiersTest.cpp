// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LaunchModifiers.h"

#include "support/TestEnvironment.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryFile>

#include <xcb/xcb.h>

#include <unistd.h>

namespace kavio::test {
namespace {

TEST(LaunchModifiers, ShiftAloneMeansNothingElseButNumLock)
{
    const LaunchModifiers::X11Masks usual{}; // Alt on Mod1, Num Lock on Mod2
    struct Case {
        uint16_t state;
        bool shiftAlone;
        bool option;
    };
    const std::vector<Case> cases = {
        {0x00, false, false},
        {0x01, true, false}, // Shift
        {0x01 | 0x10, true, false}, // Shift with Num Lock on
        {0x01 | 0x02, false, false}, // Shift with Caps Lock on
        {0x01 | 0x04, false, false}, // Shift+Control
        {0x01 | 0x08, false, true}, // Shift+Alt: the library chooser, no alternate title
        {0x01 | 0x40, false, false}, // Shift+Super
        {0x01 | 0x80, false, false}, // Shift+AltGr (Mod5)
        {0x08, false, true}, // Alt
        {0x08 | 0x04 | 0x02, false, true},
        {0x02, false, false}, // Caps Lock alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const auto m = LaunchModifiers::fromCoreState(c.state, usual);
        EXPECT_EQ(m.shiftAlone(), c.shiftAlone);
        EXPECT_EQ(m.option(), c.option);
    }
    // With Alt on Mod4 (a remapped keyboard), Mod1 is just another key.
    const LaunchModifiers::X11Masks remapped{0x40, 0x10};
    EXPECT_TRUE(LaunchModifiers::fromCoreState(0x40, remapped).option());
    EXPECT_FALSE(LaunchModifiers::fromCoreState(0x01 | 0x08, remapped).shiftAlone());
}

TEST(LaunchModifiers, CommandLineFlagsStandForTheKeys)
{
    struct Case {
        QStringList arguments;
        bool shiftAlone;
        bool option;
        QStringList files;
    };
    const std::vector<Case> cases = {
        {{"a.mp3"}, false, false, {"a.mp3"}},
        {{"--alternate-title", "a.mp3"}, true, false, {"a.mp3"}},
        {{"a.mp3", "--choose-library"}, false, true, {"a.mp3"}},
        {{"--alternate-title", "--choose-library"}, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto m = LaunchModifiers::fromArguments(c.arguments);
        EXPECT_EQ(m.shiftAlone(), c.shiftAlone);
        EXPECT_EQ(m.option(), c.option);
        EXPECT_EQ(LaunchModifiers::withoutFlags(c.arguments), c.files);
    }
    // Off X11 (this test runs offscreen) only the flags count.
    EXPECT_EQ(LaunchModifiers::atLaunch({"--alternate-title"}), LaunchModifiers::fromArguments({"--alternate-title"}));
}

TEST(LaunchModifiers, AnXServerIsAskedForTheHeldKeysAndTheModifierMap)
{
    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    xcb_connection_t* connection = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);

    // Xvfb's keymap: Alt_L on Mod1, Num_Lock on Mod2.
    const auto masks = LaunchModifiers::x11Masks(connection);
    EXPECT_EQ(masks.alt, 0x08);
    EXPECT_EQ(masks.numLock, 0x10);
    const auto held = LaunchModifiers::readX11(connection);
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, LaunchModifiers{});
    xcb_disconnect(connection);

    EXPECT_FALSE(LaunchModifiers::readX11(nullptr));
}

} // namespace
} // namespace kavio::test
