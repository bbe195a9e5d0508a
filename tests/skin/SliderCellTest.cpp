// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTestSupport.h"

#include "skin/BalanceCell.h"
#include "skin/BalanceShadedCell.h"
#include "skin/EqualizerCell.h"
#include "skin/PlaylistCell.h"
#include "skin/PositionShadedCell.h"
#include "skin/PositionSliderCell.h"
#include "skin/Slider.h"
#include "skin/VolumeCell.h"
#include "skin/VolumeShadedCell.h"

#include <memory>

namespace kavio::test {
namespace {

// Puts each kind of slider cell into a Slider, sets values and checks both the geometry the cell
// reports and the pixels it draws. The sheets are coded so that a drawn pixel tells its sheet and
// position, which shows exactly which part of a sheet was used. make() builds the slider but loads
// no skin; a test calls loadSkin() after writing its sheets and before it expects any drawing.
// Drawings are checked in the slider's own coordinates, mostly at scales 1 and 2.
class SliderCellTest : public ControlTest {
protected:
    // A slider of that cell, size and range, skinned.
    template <typename Cell>
    Cell* make(QRectF frame, double min, double max, bool vertical = false)
    {
        // Replaces the slider of an earlier call, so a cell pointer returned before must not be
        // used any more.
        slider = std::make_unique<Slider>(&host);
        auto cell = std::make_unique<Cell>();
        // Taken before the move below, which leaves the unique_ptr empty.
        Cell* raw = cell.get();
        slider->setCell(std::move(cell));
        slider->setFrame(frame);
        slider->setMinValue(min);
        slider->setMaxValue(max);
        slider->setVertical(vertical);
        slider->show();
        return raw;
    }
    std::unique_ptr<Slider> slider;
};

TEST_F(SliderCellTest, EveryCellDrawsNothingBeforeItsFirstReload)
{
    writeSheet("VOLUME");
    writeSheet("POSBAR");
    writeSheet("EQ_EX");
    writeSheet("TITLEBAR");
    // Reads the slider member on each call, so the one lambda serves every slider made below. The
    // sheets are on disk by then, but no loadSkin() has run.
    const auto blank = [this] {
        return showsNothing(renderAlone(*slider), QRect(QPoint(0, 0), slider->frame().size().toSize()), 1);
    };
    make<VolumeCell>({0, 0, 68, 13}, 0, 100);
    EXPECT_TRUE(blank());
    make<BalanceCell>({0, 0, 38, 13}, -100, 100);
    EXPECT_TRUE(blank());
    make<EqualizerCell>({0, 0, 14, 63}, 0, 63, true);
    EXPECT_TRUE(blank());
    make<PlaylistCell>({0, 0, 8, 100}, 0, 10, true);
    EXPECT_TRUE(blank());
    make<PositionSliderCell>({0, 0, 249, 10}, 0, 100);
    EXPECT_TRUE(blank());
    make<PositionShadedCell>({0, 0, 17, 7}, 0, 100);
    EXPECT_TRUE(blank());
    make<VolumeShadedCell>({0, 0, 97, 7}, 0, 100);
    EXPECT_TRUE(blank());
    make<BalanceShadedCell>({0, 0, 42, 7}, -100, 100);
    EXPECT_TRUE(blank());
}

TEST_F(SliderCellTest, VolumeFrameAndKnobFollowTheValue)
{
    const int sheet = writeSheet("VOLUME");
    auto* cell = make<VolumeCell>({0, 0, 68, 13}, 0, 100);
    slider->loadSkin(skin());
    ASSERT_EQ(cell->backgroundImages.size(), 28u);
    // The frames lie 15 pixels apart and are 13 high, so frame 5 starts at 5 * 15 = 75.
    EXPECT_EQ(cell->backgroundImages[5].src, QRect(0, 75, 68, 13));
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        slider->setDoubleValue(0);
        QImage image = renderAlone(*slider);
        EXPECT_TRUE(showsSprite(image, {0, 1, 14, 11}, sheet, {15, 422}, scale));
        // Only the part right of the knob is compared, since the knob covers the first 14 pixels
        // of the background.
        EXPECT_TRUE(showsSprite(image, {14, 0, 54, 13}, sheet, {14, 0}, scale));
        slider->setDoubleValue(100);
        image = renderAlone(*slider);
        EXPECT_TRUE(showsSprite(image, {54, 1, 14, 11}, sheet, {15, 422}, scale));
        // At the maximum the last frame shows, 27 * 15 = 405, and the knob has moved to the right
        // end, leaving 54 pixels free on the left.
        EXPECT_TRUE(showsSprite(image, {0, 0, 54, 13}, sheet, {0, 405}, scale));
    }
    const struct {
        double value;
        int frame;
        // The knob can travel 68 - 14 = 54 pixels and lands on whole ones: 25 of 100 gives 13.5
        // and is placed at 14, 99 gives 53.46 and is placed at 53.
        double knobX;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {50, 14, 27}, {99, 27, 53}, {100, 27, 54}, {25, 7, 14}};
    for (const auto& c : cases) {
        cell->setDoubleValue(c.value);
        EXPECT_EQ(cell->frameIndex(), c.frame) << c.value;
        EXPECT_EQ(cell->knobRect(), QRectF(c.knobX, 1, 14, 11)) << c.value;
    }
    // A zero maximum shows frame 0; an empty range puts the knob at (0, 0).
    cell->setMaxValue(0);
    EXPECT_EQ(cell->frameIndex(), 0);
    EXPECT_EQ(cell->knobRect(), QRectF(0, 0, 14, 11));
}

TEST_F(SliderCellTest, BalanceUsesTheDistanceFromTheCentreAndFallsBackToTheVolumeSheet)
{
    // No BALANCE sheet in this skin: the frames come from column 9 of VOLUME.
    const int volume = writeSheet("VOLUME");
    auto* cell = make<BalanceCell>({0, 0, 38, 13}, -100, 100);
    slider->loadSkin(skin());
    // The frame depends on the distance from 0, so 50 and -50 both show frame 14. The knob uses
    // the whole range over 38 - 14 = 24 pixels: 50 is three quarters of the way, at 18, and -50
    // one quarter, at 6.
    const struct {
        double value;
        int frame;
        double knobX;
    } cases[] = {{0, 0, 12}, {1, 0, 12}, {-1, 0, 12}, {50, 14, 18}, {-50, 14, 6}, {100, 27, 24}, {-100, 27, 0}};
    for (const auto& c : cases) {
        cell->setDoubleValue(c.value);
        EXPECT_EQ(cell->frameIndex(), c.frame) << c.value;
        EXPECT_EQ(cell->knobRect(), QRectF(c.knobX, 1, 14, 11)) << c.value;
    }
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        slider->setDoubleValue(-100);
        const QImage image = renderAlone(*slider);
        // Frame 27 begins at (9, 405) in VOLUME. The knob hides its first 14 pixels, so the
        // comparison starts at 9 + 14.
        EXPECT_TRUE(showsSprite(image, {14, 0, 24, 13}, volume, {9 + 14, 405}, scale));
        EXPECT_TRUE(showsSprite(image, {0, 1, 14, 11}, volume, {15, 422}, scale));
    }
    // With its own sheet the balance cell uses it.
    const int balance = writeSheet("BALANCE");
    // The new sheet takes effect only after the skin is loaded and handed to the slider again.
    slider->loadSkin(skin());
    slider->setDoubleValue(0);
    // The scale is still 2 from the loop above. The knob stands at 12 for value 0, so the 12
    // pixels to its left are background.
    EXPECT_TRUE(showsSprite(renderAlone(*slider), {0, 0, 12, 13}, balance, {9, 0}, 2));
}

TEST_F(SliderCellTest, EqualizerFramesComeFromTwoRowsAndTheKnobFromTheIntegerValue)
{
    const int sheet = writeSheet("EQMAIN");
    auto* cell = make<EqualizerCell>({0, 0, 14, 63}, 0, 63, true);
    slider->loadSkin(skin());
    ASSERT_EQ(cell->backgroundImages.size(), 28u);
    // Each row holds 14 frames, 15 pixels apart from x = 13. Frame 13 is the last of the row at y
    // = 164 and frame 14 the first of the row at y = 229.
    EXPECT_EQ(cell->backgroundImages[13].src, QRect(13 + 15 * 13, 164, 14, 63));
    EXPECT_EQ(cell->backgroundImages[14].src, QRect(13, 229, 14, 63));
    // The knob moves up as the value grows, from 51 at 0 to 0 at 63. It stops one pixel short of
    // the lower edge, which would be 63 - 11 = 52.
    const struct {
        double value;
        int frame;
        double knobY;
    } cases[] = {{63, 27, 0}, {32, 14, 25}, {31, 13, 26}, {0, 0, 51}};
    for (const auto& c : cases) {
        cell->setDoubleValue(c.value);
        EXPECT_EQ(cell->frameIndex(), c.frame) << c.value;
        EXPECT_EQ(cell->knobRect(), QRectF(1, c.knobY, 11, 11)) << c.value;
    }
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        slider->setDoubleValue(32);
        const QImage image = renderAlone(*slider);
        // Starts at 40, below the knob, which covers 25 to 35. The source is frame 14, moved down
        // by the same 40 pixels.
        EXPECT_TRUE(showsSprite(image, {0, 40, 14, 23}, sheet, {13, 229 + 40}, scale));
        EXPECT_TRUE(showsSprite(image, {1, 25, 11, 11}, sheet, {0, 164}, scale));
    }
}

TEST_F(SliderCellTest, PositionBarDrawsItsBackgroundAndKnob)
{
    const int sheet = writeSheet("POSBAR");
    auto* cell = make<PositionSliderCell>({16, 72, 249, 10}, 0, 1000);
    slider->loadSkin(skin());
    cell->setDoubleValue(500);
    // The knob has 249 - 29 = 220 pixels to travel, and half the range puts it at 110. The frame's
    // own offset of (16, 72) plays no part.
    EXPECT_EQ(cell->knobRect(), QRectF(110, 0, 29, 10));
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        const QImage image = renderAlone(*slider);
        EXPECT_TRUE(showsSprite(image, {0, 0, 110, 10}, sheet, {0, 0}, scale));
        EXPECT_TRUE(showsSprite(image, {110, 0, 29, 10}, sheet, {248, 0}, scale));
        EXPECT_TRUE(showsSprite(image, {139, 0, 110, 10}, sheet, {139, 0}, scale));
    }
}

TEST_F(SliderCellTest, PlaylistScrollBarCountsFromTheTop)
{
    const int sheet = writeSheet("PLEDIT");
    auto* cell = make<PlaylistCell>({0, 0, 8, 100}, 0, 10, true);
    slider->loadSkin(skin());
    slider->setIntegerValue(0);
    EXPECT_EQ(cell->knobRect(), QRectF(0, 0, 8, 18));
    EXPECT_EQ(slider->integerValue(), 0);
    slider->setIntegerValue(10);
    // The lowest place is 100 - 18 = 82.
    EXPECT_EQ(cell->knobRect(), QRectF(0, 82, 8, 18));
    EXPECT_EQ(slider->integerValue(), 10);
    slider->setIntegerValue(4);
    EXPECT_EQ(slider->integerValue(), 4);
    // The cell counts from the bottom and the slider's integer value from the top: 4 of 10 is
    // stored as 10 - 4 = 6.
    EXPECT_EQ(cell->doubleValue(), 6);
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        const QImage image = renderAlone(*slider);
        // Taken from the cell, so the drawing is checked against the place it reports.
        const int y = static_cast<int>(cell->knobRect().y());
        EXPECT_TRUE(showsSprite(image, {0, y, 8, 18}, sheet, {52, 53}, scale));
        // No bar: the rest stays clear.
        EXPECT_TRUE(showsNothing(image, {0, 0, 8, y}, scale));
    }
    cell->setMaxValue(0);
    EXPECT_EQ(cell->knobRect(), QRectF(0, 0, 8, 18));
}

TEST_F(SliderCellTest, ShadeStripKnobsArePickedByValue)
{
    const int eqEx = writeSheet("EQ_EX");
    const int titlebar = writeSheet("TITLEBAR");
    auto* volume = make<VolumeShadedCell>({0, 0, 97, 7}, 0, 100);
    slider->loadSkin(skin());
    const struct {
        double value;
        int index;
    } volumeCases[] = {{0, 0}, {34, 0}, {35, 1}, {67, 1}, {68, 2}, {100, 2}};
    // One of three knobs is picked by value: the second from 35 on and the third from 68 on.
    for (const auto& c : volumeCases) {
        volume->setDoubleValue(c.value);
        EXPECT_EQ(volume->knobIndex(), c.index) << c.value;
    }
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        // The knob pictures sit side by side in row 30, three pixels apart from x = 1, so index 2
        // is at 1 + 2 * 3 = 7.
        for (const auto& [value, srcX] : {std::pair{34.0, 1}, {35.0, 4}, {68.0, 7}}) {
            slider->setDoubleValue(value);
            const QRect knob = volume->knobRect().toRect();
            const QImage image = renderAlone(*slider);
            EXPECT_TRUE(showsSprite(image, knob, eqEx, {srcX, 30}, scale)) << value;
            EXPECT_TRUE(showsNothing(image, {0, 0, knob.x(), 7}, scale)) << value;
        }
    }

    // From here on volume points to a cell whose slider has been replaced; the new slider also
    // needs its own loadSkin().
    auto* balance = make<BalanceShadedCell>({0, 0, 42, 7}, -100, 100);
    slider->loadSkin(skin());
    const struct {
        double value;
        int index;
    } balanceCases[] = {{-100, 0}, {-33, 0}, {-32, 1}, {34, 1}, {35, 2}, {100, 2}};
    // The second knob starts at -32 and the third at 35, so the limits do not lie evenly around
    // the centre.
    for (const auto& c : balanceCases) {
        balance->setDoubleValue(c.value);
        EXPECT_EQ(balance->knobIndex(), c.index) << c.value;
    }
    for (const auto& [value, srcX] : {std::pair{-33.0, 11}, {-32.0, 14}, {35.0, 17}}) {
        slider->setDoubleValue(value);
        EXPECT_TRUE(showsSprite(renderAlone(*slider), balance->knobRect().toRect(), eqEx, {srcX, 30}, 1)) << value;
    }

    // The shade position bar paints only its first 3 x 7 pixels.
    auto* position = make<PositionShadedCell>({0, 0, 17, 7}, 0, 100);
    slider->loadSkin(skin());
    slider->setDoubleValue(100);
    // The knob is 3 wide in a frame of 17, so the maximum puts it at 14.
    EXPECT_EQ(position->knobRect(), QRectF(14, 0, 3, 7));
    for (int scale : {1, 2}) {
        slider->setScale(scale);
        const QImage image = renderAlone(*slider);
        EXPECT_TRUE(showsSprite(image, {0, 0, 3, 7}, titlebar, {0, 36}, scale));
        // The 11 pixels between the painted start of the bar and the knob must stay clear.
        EXPECT_TRUE(showsNothing(image, {3, 0, 11, 7}, scale));
        EXPECT_TRUE(showsSprite(image, {14, 0, 3, 7}, titlebar, {23, 36}, scale));
    }
}

} // namespace
} // namespace kavio::test
