// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinnedWindowRegistry.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace kavio {

// Exercises the process-wide list of skinned windows: the order they were added in, which one is
// the main window, and when a window counts as shown. All tests share the one instance, so
// TearDown empties it to keep the windows of one test out of the next.
class SkinnedWindowRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { SkinnedWindowRegistry::instance().clear(); }
    SkinnedWindowRegistry& registry = SkinnedWindowRegistry::instance();
};

TEST_F(SkinnedWindowRegistryTest, KeepsCreationOrderAndTheMainWindow)
{
    auto playlist = std::make_unique<QWidget>();
    auto main = std::make_unique<QWidget>();
    auto equalizer = std::make_unique<QWidget>();
    QSignalSpy changed(&registry, &SkinnedWindowRegistry::windowsChanged);
    registry.add(playlist.get());
    registry.add(main.get(), true);
    registry.add(equalizer.get());
    registry.add(playlist.get()); // once only
    EXPECT_EQ(registry.windows(), (std::vector<QWidget*>{playlist.get(), main.get(), equalizer.get()}));
    EXPECT_EQ(registry.mainWindow(), main.get());
    EXPECT_TRUE(registry.isMain(main.get()));
    EXPECT_FALSE(registry.isMain(playlist.get()));
    // Four add() calls but three signals: adding the playlist again neither moves it nor reports a
    // change.
    EXPECT_EQ(changed.count(), 3);

    main.reset(); // a destroyed window leaves the list
    EXPECT_EQ(registry.windows(), (std::vector<QWidget*>{playlist.get(), equalizer.get()}));
    EXPECT_EQ(registry.mainWindow(), nullptr);
    // With no main window left the answer is false, so callers need not check for one first.
    EXPECT_FALSE(registry.isMainMinimized());

    registry.remove(playlist.get());
    EXPECT_EQ(registry.windows(), (std::vector<QWidget*>{equalizer.get()}));
}

TEST_F(SkinnedWindowRegistryTest, ShownMeansVisibleAndNotMinimised)
{
    QWidget main;
    registry.add(&main, true);
    EXPECT_FALSE(SkinnedWindowRegistry::isShown(&main));
    main.show();
    EXPECT_TRUE(SkinnedWindowRegistry::isShown(&main));
    main.setWindowState(Qt::WindowMinimized);
    // Qt still calls a minimised window visible, which is why isShown() has to look at the window
    // state as well.
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(SkinnedWindowRegistry::isShown(&main));
    EXPECT_TRUE(registry.isMainMinimized());
    main.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(SkinnedWindowRegistry::isShown(&main));
    EXPECT_FALSE(registry.isMainMinimized());
}

} // namespace kavio
