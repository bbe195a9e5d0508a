// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWindowSystem.h"
#include "fixtures/skins/FixtureSkin.h"
#include "fixtures/windowrender/WindowRender.h"

#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerShadeView.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "classicskin/PlayerWindow.h"
#include "skin/SkinLoader.h"
#include "skin/TitleDisplay.h"
#include "skin/SkinTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

namespace kavio::test {

namespace {

// Renders the player and equalizer windows to images and traces their pixels back to the skin. The
// fixture writes a skin whose sheet pixels encode their own sheet number and position, so at() and
// shows() can tell which spot of which sheet was drawn at a place. Other tests drive the views
// directly and check visibility, frames, masks, drops and slider reports. FakeWindowSystem decides
// which window is key; after changing `key` a test sends the view an ActivationChange event so
// that it looks again.
constexpr int kTitlebar = 3;
constexpr int kEqMain = 12;
constexpr int kEqEx = 13;
constexpr int kMain = 1;

// The coded sheet pixel shown at skin pixel (x, y) of a render at `scale`.
std::optional<skins::CodedPixel> at(const QImage& image, int x, int y, int scale)
{
    // x and y count skin pixels, so scaling them lands on the top-left pixel of the enlarged
    // block: at scale 2, (30, 20) reads image pixel (60, 40).
    return skins::decodeColor(image.pixel(x * scale, y * scale));
}

bool shows(const QImage& image, int x, int y, int sheet, int sx, int sy, int scale = 1)
{
    // A pixel that doesn't decode, for instance one not copied from a coded sheet, makes the check
    // false instead of reading an empty optional.
    const auto got = at(image, x, y, scale);
    return got && *got == skins::CodedPixel{sheet, sx, sy};
}

} // namespace

// Each test gets its own skin directory and window system. The windows are locals of the test
// body, so they are destroyed before `system`, whose address they were given.
class PlayerEqualizerViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second rectangle is the usable area, 25 shorter than the screen.
        system.screenList = {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}};
        skinDir = makeTempDir("skin");
        skins::writeCompleteSkin(skinDir);
    }
    // Windows drawing from the skin in skinDir as it is now.
    std::unique_ptr<PlayerWindow> mainWindow()
    {
        // The skin is read from disk on each call. A test that changes files in skinDir must do so
        // before it asks for the window.
        return makeWindow<PlayerWindow>({275, 116}, &system, {}, SkinLoader::load(skinDir));
    }
    std::unique_ptr<EqualizerWindow> eqWindow()
    {
        return makeWindow<EqualizerWindow>({275, 116}, &system, {}, SkinLoader::load(skinDir));
    }
    FakeWindowSystem system;
    std::filesystem::path skinDir;
};

TEST_F(PlayerEqualizerViewsTest, MainWindowSpritesNormalShadeAndDoubleSize)
{
    auto w = mainWindow();
    // The key window has to be set before the event goes out, because the view picks the active or
    // dimmed title bar when it handles ActivationChange.
    system.key = w.get();
    auto* view = qobject_cast<PlayerNormalView*>(w->contentView());
    ASSERT_TRUE(view);
    QEvent activated(QEvent::ActivationChange);
    QApplication::sendEvent(view, &activated);
    // The same skin coordinates are checked at both sizes; only `scale` tells the helpers where to
    // look in the image.
    for (int scale : {1, 2}) {
        w->setDoubleSized(scale == 2);
        const QImage image = renderWindow(*w);
        ASSERT_EQ(image.size(), QSize(275 * scale, 116 * scale));
        EXPECT_TRUE(shows(image, 30, 20, kMain, 30, 20, scale)); // background
        // The active bar starts at column 27 of its sheet, so window column 100 comes from 127.
        EXPECT_TRUE(shows(image, 100, 5, kTitlebar, 127, 5, scale)); // active title bar
        EXPECT_TRUE(shows(image, 6, 3, kTitlebar, 0, 0, scale)); // menu button
        EXPECT_TRUE(shows(image, 254, 3, kTitlebar, 0, 18, scale)); // shade button (unshaded)
        EXPECT_TRUE(shows(image, 16, 88, 2, 0, 0, scale)); // previous (CBUTTONS)
        EXPECT_TRUE(shows(image, 136, 89, 2, 114, 0, scale)); // eject
        EXPECT_TRUE(shows(image, 164, 89, 4, 28, 0, scale)); // shuffle off
        if (scale == 2) {
            // Every source pixel is a 2 x 2 block.
            EXPECT_EQ(image.pixel(61, 41), image.pixel(60, 40));
        }
    }
    // Back to single size, since the checks below use the default scale of 1.
    w->setDoubleSized(false);
    view->shuffleButton->setState(1);
    // Switching shuffle on moves the sprite from row 0 to row 30 of the same column.
    EXPECT_TRUE(shows(renderWindow(*w), 164, 89, 4, 28, 30));

    // Shading builds the shade view with the shade bar and the row-27 shade button.
    view->shadeButton->action(view->shadeButton);
    // Shading puts another view in the window, so it is fetched again and `view` is not used from
    // here on.
    auto* shade = qobject_cast<PlayerShadeView*>(w->contentView());
    ASSERT_TRUE(shade);
    const QImage strip = renderWindow(*w);
    ASSERT_EQ(strip.size(), QSize(275, 14));
    // The shade bar starts at row 29: 29 + 5 = 34.
    EXPECT_TRUE(shows(strip, 100, 5, kTitlebar, 127, 34));
    EXPECT_TRUE(shows(strip, 254, 3, kTitlebar, 0, 27));
    // The shade view draws the same bar with egg mode on, unlike the normal view, which has a bar
    // of its own for it.
    shade->eggMode = true;
    EXPECT_TRUE(shows(renderWindow(*w), 100, 5, kTitlebar, 127, 34));
}

// A skin whose sheets are PNG files draws the main window as the same skin
// in BMP files does, in both forms.
TEST_F(PlayerEqualizerViewsTest, APngSkinDrawsTheMainWindowAsItsBmpTwin)
{
    // A directory of its own, so that the PNG sheets don't lie beside the BMP ones and leave open
    // which were loaded.
    const auto pngDir = makeTempDir("png-skin");
    skins::writeCompleteSkin(pngDir, "PNG");
    auto bmp = mainWindow();
    auto png = makeWindow<PlayerWindow>({275, 116}, &system, {}, SkinLoader::load(pngDir));
    for (const bool shaded : {false, true}) {
        SCOPED_TRACE(shaded ? "shaded" : "normal");
        bmp->setShaded(shaded);
        png->setShaded(shaded);
        const QImage fromBmp = renderWindow(*bmp);
        // The skin's own sheets, not the built-in ones.
        const auto titleBar = at(fromBmp, 100, 5, 1);
        // Two windows that both fell back to built-in sheets would also match each other, so the
        // comparison below proves something only after this check.
        ASSERT_TRUE(titleBar);
        EXPECT_EQ(titleBar->sheet, kTitlebar);
        if (!shaded) {
            EXPECT_TRUE(shows(fromBmp, 30, 20, kMain, 30, 20));
        }
        EXPECT_EQ(renderWindow(*png), fromBmp);
    }
}

// Hints may put the title's text near the window's edge: its strip is cut
// to the window, and the line (bitmap or system font) fits what is left.
TEST_F(PlayerEqualizerViewsTest, TheTitleStripStaysInsideTheWindowAndItsLineFitsIt)
{
    // The uncut strip starts 3 above the text and is 12 high. Near the bottom, 80 - 3 = 77 leaves
    // 87 - 77 = 10 rows. At the top, 1 - 3 = -2 is cut to 0 and again 10 rows remain. At the
    // right, 275 - 200 leaves 75 of the 154 columns.
    const struct {
        const char* what;
        int textX, textY, textWidth, windowHeight;
        QRect strip;
    } cases[] = {
        {"classic", 111, 27, 154, 116, {111, 24, 154, 12}},
        {"near the bottom, as in a small player", 1, 80, 273, 87, {1, 77, 273, 10}},
        {"at the top", 20, 1, 100, 116, {20, 0, 100, 10}},
        {"past the right edge", 200, 40, 154, 116, {200, 37, 75, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        skins::writeFile(skinDir / "skin.hints", QStringLiteral("[skin]\nmainwinTextX=%1\nmainwinTextY=%2\n"
                                                                "mainwinTextWidth=%3\nmainwinHeight=%4\n")
                                                     .arg(c.textX)
                                                     .arg(c.textY)
                                                     .arg(c.textWidth)
                                                     .arg(c.windowHeight)
                                                     .toUtf8());
        // A new window for each case, as the hints are read when the skin is loaded.
        auto w = mainWindow();
        auto* view = qobject_cast<PlayerNormalView*>(w->contentView());
        ASSERT_TRUE(view);
        TitleDisplay* title = view->titleDisplay;
        EXPECT_EQ(title->frame().toRect(), c.strip);
        EXPECT_TRUE(QRectF(QPointF(0, 0), w->frame().size()).contains(title->frame()));
        for (const bool bitmap : {true, false}) {
            title->bitmapStyle = bitmap;
            title->text = QStringLiteral("Artist - Title");
            // Called once style and text are both set, so that textTop and the image size below
            // belong to this combination.
            title->rebuildText();
            if (bitmap) {
                // Cutting the strip must not move the text. In the case at the top the frame
                // starts at 0 instead of -2, so textTop has to be 1 there and not 3.
                EXPECT_EQ(title->frame().y() + title->textTop, c.textY); // the text where the hints put it
                EXPECT_LE(title->textTop + title->textImageSize().height(), title->frame().height());
            } else {
                // With the system font only the height is held to the strip; its row is left open.
                EXPECT_LE(title->textImageSize().height(), title->frame().height());
            }
        }
    }
}

TEST_F(PlayerEqualizerViewsTest, DimmedTitleBarsFollowActivation)
{
    auto w = mainWindow();
    // A second window is needed so that the key role can move away from the main window and back.
    auto other = eqWindow();
    system.key = w.get();
    auto* view = qobject_cast<PlayerNormalView*>(w->contentView());
    // One event object serves for every send, since sendEvent doesn't take ownership of it.
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(view, &change);
    EXPECT_FALSE(view->menuButton->inactive);
    system.key = other.get();
    QApplication::sendEvent(view, &change);
    EXPECT_TRUE(view->menuButton->inactive);
    // An inactive button has no image of its own, which lets the title bar behind it show.
    EXPECT_TRUE(view->closeButton->image().isNull());
    QImage image = renderWindow(*w);
    // The dimmed bar starts at row 15, so row 5 of the window comes from 20.
    EXPECT_TRUE(shows(image, 100, 5, kTitlebar, 127, 20)); // dimmed bar
    // Both offsets apply to the bar: 6 + 27 = 33 and 3 + 15 = 18.
    EXPECT_TRUE(shows(image, 6, 3, kTitlebar, 33, 18)); // the bar's own pixels where the button is
    view->eggMode = true;
    // Egg mode wins over dimming: the window is still not key, yet the bar comes from row 72 + 5 =
    // 77.
    EXPECT_TRUE(shows(renderWindow(*w), 100, 5, kTitlebar, 127, 77));
    view->eggMode = false;
    view->dimTitleBarWhenInactive = false;
    // Brings the buttons in line with the changed flag. The main window is still not key here, so
    // the active look that follows comes from the flag alone.
    view->updateTitleBarButtons();
    EXPECT_FALSE(view->menuButton->inactive);
    EXPECT_TRUE(shows(renderWindow(*w), 100, 5, kTitlebar, 127, 5));

    auto* eq = qobject_cast<EqualizerNormalView*>(other->contentView());
    system.key = w.get();
    QApplication::sendEvent(eq, &change);
    EXPECT_TRUE(eq->closeButton->inactive);
    // The equalizer's dimmed bar starts at row 149, where its active one starts at 134.
    EXPECT_TRUE(shows(renderWindow(*other), 100, 5, kEqMain, 100, 154));
}

TEST_F(PlayerEqualizerViewsTest, StateTable)
{
    auto w = mainWindow();
    auto* view = qobject_cast<PlayerNormalView*>(w->contentView());
    w->setIsVisible(true);
    // `displays` stands for the timer, bitrate, mixrate and visualizer together; the position
    // slider has its own column because it doesn't always go with them.
    struct Row {
        PlayState state;
        bool displays;
        bool slider;
    };
    // Stopped has to come last. It hides the position slider, and a later playing state doesn't
    // show it again, so a playing row after it would fail.
    const Row rows[] = {{PlayState::playing(), true, true},
                        {PlayState::paused(), true, true},
                        {PlayState::stalled(40), true, true},
                        {PlayState::stopped(), false, false}};
    for (const Row& r : rows) {
        view->state = r.state;
        view->updateState();
        EXPECT_EQ(view->statusIndicator->state, r.state);
        // isVisibleTo(view) asks whether the widget would show if the view did, so the result
        // rests on what updateState hid or showed.
        for (QWidget* d : std::initializer_list<QWidget*>{view->timerDisplay, view->bitrateDisplay,
                                                          view->mixrateDisplay, view->visualizer})
            EXPECT_EQ(d->isVisibleTo(view), r.displays) << int(r.state.kind);
        EXPECT_EQ(view->positionSlider->isVisibleTo(view), r.slider) << int(r.state.kind);
    }
    EXPECT_EQ(view->statusIndicator->state.kind, PlayState::Kind::stopped);
    view->state = PlayState::playing();
    view->updateState();
    EXPECT_TRUE(view->visualizer->isVisibleTo(view));
    EXPECT_FALSE(view->positionSlider->isVisibleTo(view)); // follows seekability, set by the plug-in

    // The shade view has its own rules, checked from here on: paused hides the visualizer, which
    // the normal view keeps.
    w->setShaded(true);
    auto* shade = qobject_cast<PlayerShadeView*>(w->contentView());
    shade->state = PlayState::stopped();
    shade->updateState();
    EXPECT_FALSE(shade->timerDisplay->isVisibleTo(shade));
    EXPECT_FALSE(shade->positionSlider->isVisibleTo(shade));
    shade->state = PlayState::paused();
    shade->updateState();
    EXPECT_FALSE(shade->visualizer->isVisibleTo(shade));
    shade->state = PlayState::playing();
    shade->updateState();
    EXPECT_TRUE(shade->visualizer->isVisibleTo(shade));
}

TEST_F(PlayerEqualizerViewsTest, TheSkinsHintsSizeTheMainWindowPlaceItsControlsAndHideItsDisplays)
{
    // A wide skin in the manner of the Linux players' skins: larger MAIN and
    // TITLEBAR sheets and a skin.hints that moves the controls.
    skins::writeCodedSheet(skinDir, {"MAIN", kMain, 425, 100});
    // The bar is drawn from column 27, so a window 425 wide needs 27 + 425 = 452 columns, which
    // 494 covers.
    skins::writeCodedSheet(skinDir, {"TITLEBAR", kTitlebar, 494, 87});
    skins::writeFile(skinDir / "skin.hints",
                     "[skin]\r\nmainwinWidth=425\r\nmainwinHeight=100\r\nmainwinPlayX=33\r\nmainwinPlayY=48\r\n"
                     "mainwinStopX=33\r\nmainwinStopY=26\r\nmainwinEjectX=390\r\nmainwinEjectY=77\r\n"
                     "mainwinShuffleX=350\r\nmainwinShuffleY=20\r\nmainwinCloseX=413\r\nmainwinCloseY=3\r\n"
                     "mainwinVolumeX=126\r\nmainwinVolumeY=22\r\nmainwinPositionX=130\r\nmainwinPositionY=80\r\n"
                     "mainwinNumber0X=105\r\nmainwinNumber0Y=57\r\nmainwinNumber1X=117\r\nmainwinNumber1Y=57\r\n"
                     "mainwinNumber2X=129\r\nmainwinNumber2Y=57\r\nmainwinNumber3X=150\r\nmainwinNumber3Y=57\r\n"
                     "mainwinNumber4X=162\r\nmainwinNumber4Y=60\r\nmainwinTextX=93\r\nmainwinTextY=42\r\n"
                     "mainwinTextWidth=319\r\nmainwinInfobarX=173\r\nmainwinInfobarY=64\r\nmainwinVisVisible=0\r\n"
                     "mainwinMenurowVisible=0\r\nmainwinStreaminfoVisible=0\r\nmainwinOthertextVisible=1\r\n");
    // No size is given here, unlike in mainWindow(), so the 425 x 100 checked below has to come
    // from the hints.
    auto w = makeWindow<PlayerWindow>({}, &system, {}, SkinLoader::load(skinDir));
    system.key = w.get();
    auto* view = qobject_cast<PlayerNormalView*>(w->contentView());
    ASSERT_TRUE(view);
    QEvent activated(QEvent::ActivationChange);
    QApplication::sendEvent(view, &activated);
    // Switched on explicitly, so that the bar staying hidden later shows the hints overruling the
    // setting.
    view->setClutterBarShown(true);
    view->state = PlayState::playing();
    view->updateState();
    view->setStreamInfo(128, 44100, 2);

    const QImage image = renderWindow(*w);
    ASSERT_EQ(image.size(), QSize(425, 100));
    // Column 420 lies beyond the classic width of 275, so this fails if only the classic part is
    // drawn.
    EXPECT_TRUE(shows(image, 420, 95, kMain, 420, 95)); // the whole background
    // 380 + 27 = 407, the same column offset as in the classic bar.
    EXPECT_TRUE(shows(image, 380, 5, kTitlebar, 407, 5)); // a title bar as wide as the window
    EXPECT_TRUE(showsSprite(image, {33, 48, 23, 18}, 2, {23, 0}, 1)); // play
    EXPECT_TRUE(showsSprite(image, {33, 26, 23, 18}, 2, {69, 0}, 1)); // stop
    EXPECT_TRUE(showsSprite(image, {390, 77, 22, 16}, 2, {114, 0}, 1)); // eject
    EXPECT_TRUE(showsSprite(image, {350, 20, 47, 15}, 4, {28, 0}, 1)); // shuffle
    EXPECT_TRUE(showsSprite(image, {413, 3, 9, 9}, kTitlebar, {18, 0}, 1)); // close
    // Nothing is left at the classic places of what moved.
    EXPECT_TRUE(shows(image, 45, 95, kMain, 45, 95)); // play
    EXPECT_TRUE(shows(image, 170, 92, kMain, 170, 92)); // shuffle
    // The classic place of the close button now shows the bar itself: 264 + 27 = 291.
    EXPECT_TRUE(shows(image, 264, 3, kTitlebar, 291, 3));
    // The hints move the two sliders but give them no size.
    EXPECT_EQ(view->volumeSlider->frame(), QRectF(126, 22, 68, 13));
    EXPECT_EQ(view->positionSlider->frame(), QRectF(130, 80, 249, 10));
    // The title's text starts where the hints say; its frame has 3 rows above.
    EXPECT_EQ(view->titleDisplay->frame(), QRectF(93, 39, 319, 12));
    // The widest text that stays still is 8 less than the hinted width: 319 - 8 = 311.
    EXPECT_EQ(view->titleDisplay->maxNonScrollTextWidth, 311);
    // The time holds its five cells where the hints put them.
    EXPECT_EQ(view->timerDisplay->frame(), QRectF(105, 57, 66, 16));
    // Cells are relative to the display's frame, which starts at digit 0: 150 - 105 = 45, and for
    // the last digit 162 - 105 = 57 and 60 - 57 = 3. That lower digit also makes the frame 3
    // taller: 3 + 13 = 16.
    EXPECT_EQ(view->timerDisplay->cells[3], QPoint(45, 0));
    EXPECT_EQ(view->timerDisplay->cells[4], QPoint(57, 3));
    // What the hints hide stays hidden whatever the state and the settings;
    // the stream line shows instead of the kbps and kHz digits.
    for (const auto& state : {PlayState::playing(), PlayState::stopped(), PlayState::playing()}) {
        // Playing, stopped and playing again: the return to playing is the step that could bring a
        // hidden display back.
        view->state = state;
        view->updateState();
        for (QWidget* d : std::initializer_list<QWidget*>{view->visualizer, view->clutterBar, view->bitrateDisplay,
                                                          view->mixrateDisplay, view->monoStereoView})
            EXPECT_FALSE(d->isVisibleTo(view));
        EXPECT_EQ(view->streamLine->isVisibleTo(view), state == PlayState::playing());
    }
    EXPECT_EQ(view->streamLine->frame(), QRectF(173, 64, 153, 6));
    // The rate is given in Hz and shown in whole kHz, and two channels read as stereo.
    EXPECT_EQ(view->streamLine->text, QStringLiteral("128 kbps, 44 kHz, stereo"));
    // The loop ended in the playing state, so the stream line is visible in this image.
    const QImage withLine = renderWindow(*w);
    const auto line = at(withLine, 173, 64, 1);
    EXPECT_TRUE(line && line->sheet == 5) << "the TEXT font draws the stream line";

    // Shaded the main window is the classic strip; unshaded it is the skin's again.
    w->setShaded(true);
    // The strip keeps the classic width of 275, not the skin's 425.
    EXPECT_EQ(renderWindow(*w).size(), QSize(275, 14));
    // Doubled while shaded, the strip is 2 * 275 by 2 * 14. Unshading keeps the double size and
    // applies it to the skin's own: 2 * 425 by 2 * 100.
    w->setDoubleSized(true);
    EXPECT_EQ(w->frame().size(), QSizeF(550, 28));
    w->setShaded(false);
    EXPECT_EQ(w->frame().size(), QSizeF(850, 200));
    w->setDoubleSized(false);
    EXPECT_EQ(renderWindow(*w).size(), QSize(425, 100));

    // A skin without hints lays the window out as the classic one again.
    skins::writeCompleteSkin(skinDir);
    // The hints written above have to go, or the next load would read them again.
    std::filesystem::remove(skinDir / "skin.hints");
    w->setSkin(SkinLoader::load(skinDir));
    // Fetched again after the skin change instead of using the earlier pointer, and given its
    // state anew before the checks.
    view = qobject_cast<PlayerNormalView*>(w->contentView());
    view->state = PlayState::playing();
    view->updateState();
    EXPECT_EQ(w->frame().size(), QSizeF(275, 116));
    const QImage classic = renderWindow(*w);
    EXPECT_TRUE(showsSprite(classic, {39, 88, 23, 18}, 2, {23, 0}, 1));
    EXPECT_TRUE(showsSprite(classic, {264, 3, 9, 9}, kTitlebar, {18, 0}, 1));
    // The bar is back without another setClutterBarShown: the hints had hidden it only for their
    // own skin.
    EXPECT_TRUE(view->clutterBar->isVisibleTo(view));
    EXPECT_TRUE(view->bitrateDisplay->isVisibleTo(view));
    EXPECT_TRUE(view->visualizer->isVisibleTo(view));
    EXPECT_FALSE(view->streamLine->isVisibleTo(view));
}

TEST_F(PlayerEqualizerViewsTest, MasksFromRegionFile)
{
    // The equalizer section holds two polygons, of 3 and 4 points. The first has all its points at
    // 0,0 and covers nothing, so the mask is just the second: from 200,100 to 275,116, which is 75
    // x 16.
    skins::writeFile(skinDir / "region.txt",
                     "[Normal]\r\nNumPoints=4\r\nPointList=0,0 100,0 100,50 0,50\r\n"
                     "[WindowShade]\r\nNumPoints=4\r\nPointList=0,0 275,0 275,7 0,7\r\n"
                     "[Equalizer]\r\nNumPoints=3,4\r\nPointList=0,0 0,0 0,0 200,100 275,100 275,116 200,116\r\n");
    auto w = mainWindow();
    EXPECT_EQ(w->mask(), QRegion(0, 0, 100, 50));
    w->setDoubleSized(true);
    // The region file is written in single-size pixels, so the mask doubles along with the window.
    EXPECT_EQ(w->mask(), QRegion(0, 0, 200, 100));
    w->setDoubleSized(false);
    w->setShaded(true);
    // Each form uses its own section, so shading swaps the 100 x 50 mask for the 275 x 7 one.
    EXPECT_EQ(w->mask(), QRegion(0, 0, 275, 7));
    auto eq = eqWindow();
    EXPECT_EQ(eq->mask(), QRegion(200, 100, 75, 16));
    eq->setShaded(true); // no equalizerws section: a plain rectangle
    // In Qt an empty mask means the widget isn't clipped at all.
    EXPECT_TRUE(eq->mask().isEmpty());
}

TEST_F(PlayerEqualizerViewsTest, FileDrops)
{
    auto w = mainWindow();
    auto* view = qobject_cast<PlayerNormalView*>(w->contentView());
    QStringList got;
    int calls = 0;
    // Counting the calls besides keeping the paths shows that one drop is reported once, however
    // many files it holds.
    view->filesDragged = [&](const QStringList& paths) {
        got = paths;
        ++calls;
    };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/music/a.mp3"), QUrl("https://example.com/stream"),
                  QUrl::fromLocalFile("/music/b.flac")});
    EXPECT_TRUE(view->performDrop(&data));
    EXPECT_EQ(calls, 1);
    // The web address is left out, and the local files keep their order.
    EXPECT_EQ(got, (QStringList{"/music/a.mp3", "/music/b.flac"}));
    QMimeData text;
    text.setText("not a file");
    // Data without URLs is refused, and the handler isn't called for it.
    EXPECT_FALSE(view->performDrop(&text));
    view->filesDragged = nullptr;
    EXPECT_TRUE(view->performDrop(&data)); // accepted with no one to tell
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayerEqualizerViewsTest, EqualizerValuesSnapAndClickAreas)
{
    auto w = eqWindow();
    auto* view = qobject_cast<EqualizerNormalView*>(w->contentView());
    // The preamp comes first, at index 0, followed by ten bands.
    ASSERT_EQ(view->sliders.size(), 11u);
    std::vector<std::vector<int>> reports;
    std::vector<QWidget*> senders;
    view->equalizerChangedHandler = [&](QWidget* sender, const std::vector<int>& values) {
        senders.push_back(sender);
        reports.push_back(values);
    };
    // The values passed in run the other way from the sliders: 63 - 31 = 32.
    view->setValues(std::vector<int>(11, 31));
    for (Slider* s : view->sliders)
        EXPECT_EQ(s->integerValue(), 32);
    EXPECT_EQ(view->graphThingy->preampValue, 32);
    // Out-of-range values are clamped before they are turned round: -5 becomes 0 and gives 63, and
    // 70 becomes 63 and gives 0.
    view->setValues({-5, 70});
    EXPECT_EQ(view->sliders[0]->integerValue(), 63);
    EXPECT_EQ(view->sliders[1]->integerValue(), 0);
    // 31 and 33 are one step off the centre and snap to 32; 30 and 34 are two steps off and stay.
    for (int v : {30, 31, 33, 34}) {
        view->sliders[3]->setIntegerValue(v);
        view->sliderChanged(view->sliders[3]);
        EXPECT_EQ(view->sliders[3]->integerValue(), v == 30 || v == 34 ? v : 32);
    }
    // One report for each sliderChanged. Neither setValues nor setIntegerValue calls the handler.
    ASSERT_EQ(reports.size(), 4u);
    // The second pass set 31, which snapped to 32 and is reported turned round as 63 - 32 = 31.
    EXPECT_EQ(reports[1][3], 31);
    EXPECT_EQ(senders[0], view->sliders[3]);
    // The graph keeps the preamp apart, so slider 3 is its band 2. It holds the slider's own 34,
    // not the reported 63 - 34 = 29.
    EXPECT_EQ(view->graphThingy->eqValues[2], 34);

    // Window coordinates, y up: the top area (y 74-83 from the bottom) sets every slider to 63.
    EXPECT_EQ(EqualizerNormalView::clickAreaValue({43, 75}), 63);
    EXPECT_EQ(EqualizerNormalView::clickAreaValue({43, 42}), 32);
    EXPECT_EQ(EqualizerNormalView::clickAreaValue({43, 15}), 0);
    // Height 30 falls between the middle and bottom areas, and the next check is too far right;
    // both give no value rather than the nearest one.
    EXPECT_EQ(EqualizerNormalView::clickAreaValue({43, 30}), std::nullopt);
    EXPECT_EQ(EqualizerNormalView::clickAreaValue({67, 75}), std::nullopt);
    w->setIsVisible(true);
    // Mouse positions count from the top, so 116 - 78 is the point 78 above the bottom, inside the
    // top area.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(45, 116 - 78));
    ASSERT_EQ(reports.size(), 5u);
    // No single slider was moved, so the sender is null. All eleven go to 63 in one report, which
    // reads 63 - 63 = 0 for each.
    EXPECT_EQ(senders.back(), nullptr);
    EXPECT_EQ(reports.back(), std::vector<int>(11, 0));
    // A click between the areas must leave the sliders alone, so the number of reports stays at 5.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(45, 116 - 30));
    EXPECT_EQ(reports.size(), 5u);

    // Sprites: EQMAIN background and bar, ON lit while on, close button.
    system.key = w.get();
    QEvent activated(QEvent::ActivationChange);
    QApplication::sendEvent(view, &activated);
    // Set before rendering, because the lit ON sprite is drawn only in this state.
    view->enableEqButton->setState(1);
    const QImage image = renderWindow(*w);
    EXPECT_TRUE(shows(image, 30, 110, kEqMain, 30, 110));
    EXPECT_TRUE(shows(image, 100, 5, kEqMain, 100, 139));
    EXPECT_TRUE(shows(image, 15, 19, kEqMain, 70, 120));
    EXPECT_TRUE(shows(image, 264, 3, kEqMain, 0, 116));
    EXPECT_TRUE(shows(image, 217, 18, kEqMain, 224, 164));

    // The close button hides the window and tells the hidden handler.
    std::optional<bool> hidden;
    w->hiddenHandler = [&](bool visible) { hidden = visible; };
    view->closeButton->action(view->closeButton);
    EXPECT_EQ(hidden, false);

    w->setShaded(true);
    auto* shade = qobject_cast<EqualizerShadeView*>(w->contentView());
    ASSERT_TRUE(shade);
    const QImage strip = renderWindow(*w);
    // The shade bar lies at the top left of its sheet, so window and sheet coordinates are equal.
    EXPECT_TRUE(shows(strip, 100, 5, kEqEx, 100, 5));
    EXPECT_TRUE(shows(strip, 264, 3, kEqEx, 11, 38));
    int volumeCalls = 0, balanceCalls = 0;
    // Adding the comparison counts a call only when the handler is given its own slider, so a
    // mix-up of the two shows as a wrong count.
    shade->volumeChangedHandler = [&](Slider* s) { volumeCalls += s == shade->volumeSlider; };
    shade->balanceChangedHandler = [&](Slider* s) { balanceCalls += s == shade->balanceSlider; };
    shade->volumeSlider->action(shade->volumeSlider);
    EXPECT_EQ(volumeCalls, 1);
    EXPECT_EQ(balanceCalls, 0);
}

TEST_F(PlayerEqualizerViewsTest, MasksFromAPointListWithCommaAndBlankBetweenPairs)
{
    // The form most skins write; the window must not stay rectangular.
    skins::writeFile(skinDir / "region.txt", "[Normal]\r\nNumPoints=4\r\nPointList=0,0, 100,0, 100,50, 0,50\r\n");
    auto w = mainWindow();
    EXPECT_EQ(w->mask(), QRegion(0, 0, 100, 50));
}

TEST_F(PlayerEqualizerViewsTest, EveryViewAWindowShowsDrawsFromTheSkinItWasHanded)
{
    auto w = mainWindow();
    auto eq = eqWindow();
    const std::shared_ptr<const Skin> skin = w->skin();
    ASSERT_TRUE(skin);
    // Every sheet of the written skin was decoded, so the checks below don't rest on a partly
    // loaded one.
    EXPECT_EQ(skin->decodedSheetCount(), int(skins::sheetRecipes().size()));
    // Compares addresses, not contents: the view must use the very object the window holds, and a
    // copy with equal sheets would fail.
    const auto viewSkin = [](Window& window) { return &qobject_cast<BaseView*>(window.contentView())->skin(); };
    EXPECT_EQ(viewSkin(*w), skin.get());
    // A shaded or double-sized window's new view gets the same value.
    w->setShaded(true);
    EXPECT_EQ(viewSkin(*w), skin.get());
    w->setShaded(false);
    w->setDoubleSized(true);
    EXPECT_EQ(viewSkin(*w), skin.get());
    // A new skin reaches the view shown, and the one shown next.
    skins::writeBmp(skinDir / "EQ_EX.bmp", skins::codedSheet(30, 275, 56));
    // The EQ_EX sheet has just been rewritten with the number 30 in place of its usual 13, so
    // drawing from the old skin can be told apart.
    const std::shared_ptr<const Skin> next = SkinLoader::load(skinDir);
    eq->setSkin(next);
    EXPECT_EQ(viewSkin(*eq), next.get());
    // The shade view is made after setSkin, so it has to take the skin from the window.
    eq->setShaded(true);
    EXPECT_EQ(viewSkin(*eq), next.get());
    const auto pixel = skins::decodeColor(renderWindow(*eq).pixel(0, 0));
    ASSERT_TRUE(pixel);
    // Holding the right object isn't enough; this shows that the shade view really draws from it.
    EXPECT_EQ(pixel->sheet, 30);
}

} // namespace kavio::test
