// SPDX-License-Identifier: GPL-3.0-or-later
// The window frame of each panel: every one is titled and application-
// modal; only the About window has a close box, the others end through
// their own buttons (or Escape).
#include "dialogs/AboutPanel.h"
#include "dialogs/OnlineInfoPanel.h"
#include "dialogs/SearchItemPanel.h"
#include "dialogs/UrlPanel.h"
#include "playback/PlaylistManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kavio {
namespace {

TEST(PanelFrame, OnlyTheAboutWindowHasACloseBox)
{
    PlaylistManager queue;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ModalPanel>()> make;
        bool closeBox;
    };
    const Case cases[] = {
        {"about", [] { return std::make_unique<AboutPanel>(); }, true},
        {"stream info", [] { return std::make_unique<OnlineInfoPanel>(QStringLiteral("http://a.example/")); }, false},
        {"search", [&queue] { return std::make_unique<SearchItemPanel>(queue); }, false},
        {"address", [] { return std::make_unique<UrlPanel>(); }, false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<ModalPanel> panel = c.make();
        const Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowTitleHint) << c.name;
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.closeBox) << c.name;
        for (const Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            EXPECT_FALSE(flags & hint) << c.name;
        EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal) << c.name;
    }
}

} // namespace
} // namespace kavio
