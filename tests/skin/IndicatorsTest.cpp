// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTestSupport.h"

#include "skin/MonoStereoView.h"
#include "skin/StatusIndicator.h"

#include <optional>

namespace kavio::test {
namespace {

using IndicatorsTest = ControlTest;

// Renders the channel labels and the play state symbol on their own and compares them with regions
// of coded sheets, at scales 1 and 2. Both views must draw nothing until loadSkin() has run. After
// that a test only changes a public field and renders again, so the picture has to follow the
// field's current value.
TEST_F(IndicatorsTest, MonoStereoLightsTheLabelOfTheChannelCount)
{
    const int sheet = writeSheet("MONOSTER");
    MonoStereoView view(&host);
    view.setFrame(212, 41, 56, 12);
    EXPECT_TRUE(showsNothing(renderAlone(view), {0, 0, 56, 12}, 1));
    view.loadSkin(skin());
    struct Case {
        std::optional<int> channels;
        int monoRow; // 0 lit, 12 unlit
        int stereoRow;
    };
    // Only a count of exactly 1 lights mono, and 2 or more lights stereo. Unknown, zero and
    // negative counts leave both labels unlit.
    const Case cases[] = {{std::nullopt, 12, 12}, {0, 12, 12}, {-1, 12, 12}, {1, 0, 12}, {2, 12, 0}, {6, 12, 0}};
    for (int scale : {1, 2}) {
        view.setScale(scale);
        for (const Case& c : cases) {
            view.channels = c.channels;
            const QImage image = renderAlone(view);
            // The stereo label covers the mono label's 28th column.
            EXPECT_TRUE(showsSprite(image, {0, 0, 27, 12}, sheet, {29, c.monoRow}, scale)) << c.channels.value_or(-9);
            EXPECT_TRUE(showsSprite(image, {27, 0, 29, 12}, sheet, {0, c.stereoRow}, scale)) << c.channels.value_or(-9);
        }
    }
}

TEST_F(IndicatorsTest, StatusIndicatorShowsTheStateSymbolAndThePlayingBar)
{
    const int sheet = writeSheet("PLAYPAUS");
    StatusIndicator view(&host);
    view.setFrame(24, 28, 11, 9);
    EXPECT_TRUE(showsNothing(renderAlone(view), {0, 0, 11, 9}, 1));
    view.loadSkin(skin());
    EXPECT_EQ(view.state, PlayState::stopped());
    for (int scale : {1, 2}) {
        view.setScale(scale);
        const struct {
            PlayState state;
            // Where the symbol starts on the sheet. Both stalled values share one, so the number
            // passed makes no difference here.
            int symbolX;
        } cases[] = {{PlayState::stopped(), 18},
                     {PlayState::paused(), 9},
                     {PlayState::stalled(0), 27},
                     {PlayState::stalled(73), 27}};
        for (const auto& c : cases) {
            view.state = c.state;
            const QImage image = renderAlone(view);
            EXPECT_TRUE(showsSprite(image, {2, 0, 9, 9}, sheet, {c.symbolX, 0}, scale)) << c.symbolX;
            // The symbol starts at column 2; the two columns before it stay empty unless the state
            // is playing.
            EXPECT_TRUE(showsNothing(image, {0, 0, 2, 9}, scale)) << c.symbolX;
        }
        view.state = PlayState::playing();
        const QImage image = renderAlone(view);
        // The bar is drawn over the symbol's first column.
        EXPECT_TRUE(showsSprite(image, {0, 0, 3, 9}, sheet, {36, 0}, scale));
        // The bar takes columns 0 to 2, so the symbol shows from its second column on: sheet
        // column 1, 8 wide.
        EXPECT_TRUE(showsSprite(image, {3, 0, 8, 9}, sheet, {1, 0}, scale));
    }
}

} // namespace
} // namespace kavio::test
