// SPDX-License-Identifier: GPL-3.0-or-later
// The skinned widgets as a screen reader reads them through Qt's
// accessibility: roles, names, values, states, parts and actions, asked of
// the interfaces Qt hands out for the real widgets.
#include "ControlTestSupport.h"

#include "skin/BigTimerDisplay.h"
#include "skin/BitrateDisplay.h"
#include "skin/Button.h"
#include "skin/ClutterBar.h"
#include "skin/EqGraphThingy.h"
#include "skin/EqualizerCell.h"
#include "skin/MixrateDisplay.h"
#include "skin/MonoStereoView.h"
#include "skin/PlSongDisplay.h"
#include "skin/PlaylistCell.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/PopupButton.h"
#include "skin/SkinAccessibility.h"
#include "skin/Slider.h"
#include "skin/SmallTimerDisplay.h"
#include "skin/StatusIndicator.h"
#include "skin/TimerModeHost.h"
#include "skin/TitleDisplay.h"
#include "skin/Visualizer.h"
#include "skin/VolumeCell.h"

#include <QAccessible>
#include <QCoreApplication>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace kavio::test {
namespace {

// Qt creates the interface on first request, then keeps and owns it, so callers must not delete
// it. The result can be null, which the helpers below allow for.
QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QString nameOf(QAccessibleInterface* iface) { return iface ? iface->text(QAccessible::Name) : QString(); }

// A missing interface and one without actions both give an empty list, so a comparison fails with
// a readable difference instead of a crash.
QStringList actionsOf(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// A failed ASSERT returns from this helper only. The calling test carries on and is marked as
// failed.
void act(QAccessibleInterface* iface, const QString& action)
{
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(action);
}

class SkinAccessibilityTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The hook has to be in place before a test asks for an interface. It runs for each test,
        // so installing it repeatedly in one process must do no harm.
        SkinAccessibility::install();
    }

    // The host owns the slider, and the slider takes over the cell. The bounds are set before a
    // test sets a value, so that value meets the range it is meant for.
    Slider* makeSlider(std::unique_ptr<SliderCell> cell, QRectF frame, double min, double max)
    {
        auto* slider = new Slider(&host);
        slider->setCell(std::move(cell));
        slider->setFrame(frame);
        slider->setMinValue(min);
        slider->setMaxValue(max);
        slider->show();
        // Attached last, so nothing sent during the set-up lands in `actions`. Each call records
        // the value together with whether it ends the interaction.
        slider->action = [this](Slider* s) { actions.push_back({s->integerValue(), s->isFinalAction()}); };
        return slider;
    }

    // A change from a reader shows up as two of these: one with `final` false for the new value,
    // then one with `final` true, like a key going down and up.
    struct Action {
        int value;
        bool final;
        // The defaulted comparison is what lets whole action lists be compared with EXPECT_EQ.
        friend bool operator==(const Action&, const Action&) = default;
    };
    std::vector<Action> actions;
};

// Holds the mode in a plain flag, so a test can see whether a press on a timer reached the host
// object and changed it.
class TimeMode : public TimerModeHost {
public:
    bool timeLeftMode() const override { return on; }
    void setTimeLeftMode(bool value) override { on = value; }
    bool on = false;
};

TEST_F(SkinAccessibilityTest, ASliderTellsItsIntegerValueAndTakesAReadersChangeAsAKeyPressAndRelease)
{
    Slider* volume = makeSlider(std::make_unique<VolumeCell>(), {107, 57, 68, 13}, 0, 100);
    volume->setAccessibleName("Volume");
    volume->setIntegerValue(40);
    QAccessibleInterface* iface = accessible(volume);
    ASSERT_NE(iface, nullptr);
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(nameOf(iface), "Volume");
    EXPECT_EQ(value->currentValue().toInt(), 40);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);

    struct Case {
        // A variant, because readers may hand over integers, fractions or text, and each kind
        // takes its own path through the conversion.
        QVariant set;
        std::vector<Action> sent;
        int after;
    };
    // The cases run in order on one slider, and each starts from the value the last one left. The
    // second 55 is no change only because the first set it, and 54.6 rounds to that same 55.
    // Values beyond the range are clamped, so 150 becomes 100.
    const std::vector<Case> cases{
        {55, {{55, false}, {55, true}}, 55},
        // No change: only the end of the "key press".
        {55, {{55, true}}, 55},
        {54.6, {{55, true}}, 55},
        {150, {{100, false}, {100, true}}, 100},
        {-20, {{0, false}, {0, true}}, 0},
        // What is no number changes nothing and sends nothing.
        {QStringLiteral("loud"), {}, 0},
        {std::numeric_limits<double>::quiet_NaN(), {}, 0},
    };
    for (const Case& c : cases) {
        // Emptied per case, so that the list holds just what this one change sent.
        actions.clear();
        value->setCurrentValue(c.set);
        EXPECT_EQ(actions, c.sent) << c.set.toString().toStdString();
        EXPECT_EQ(value->currentValue().toInt(), c.after) << c.set.toString().toStdString();
    }

    // Increase and Decrease step as the arrow keys do.
    EXPECT_EQ(actionsOf(iface).mid(0, 2), (QStringList{QAccessibleActionInterface::increaseAction(),
                                                       QAccessibleActionInterface::decreaseAction()}));
    // The value is set before the list is cleared, which keeps this preparation out of the
    // comparison whether or not it sends an action.
    volume->setIntegerValue(50);
    actions.clear();
    act(iface, QAccessibleActionInterface::increaseAction());
    act(iface, QAccessibleActionInterface::increaseAction());
    act(iface, QAccessibleActionInterface::decreaseAction());
    // From 50 the steps lead to 51, 52 and back to 51. Each one sends its own pair, so a listener
    // sees three finished changes and not one long one.
    EXPECT_EQ(actions,
              (std::vector<Action>{{51, false}, {51, true}, {52, false}, {52, true}, {51, false}, {51, true}}));

    // The equalizer's vertical bands read upwards, like their knobs.
    Slider* band = makeSlider(std::make_unique<EqualizerCell>(), {78, 38, 14, 63}, 0, 63);
    band->setVertical(true);
    band->setIntegerValue(32);
    // Kept for comparison, as the test cares about the knob's direction and not its exact pixel.
    const double knobBefore = band->cell()->knobRect().y();
    act(accessible(band), QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(band->integerValue(), 33);
    // The cell's y grows downwards, so a larger value must give a smaller y for the knob to rise.
    EXPECT_LT(band->cell()->knobRect().y(), knobBefore);
}

TEST_F(SkinAccessibilityTest, ThePlaylistsScrollBarCountsRowsFromTheTop)
{
    Slider* bar = makeSlider(std::make_unique<PlaylistCell>(), {260, 20, 8, 100}, 0, 10);
    bar->setVertical(true);
    // This flag sets the bar apart from an equalizer band. Both are vertical, but here value 0
    // puts the knob at the top and larger values move it down, and the reported role becomes
    // ScrollBar.
    bar->isScrollBar = true;
    bar->setIntegerValue(0);
    QAccessibleInterface* iface = accessible(bar);
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ScrollBar);
    EXPECT_EQ(value->currentValue().toInt(), 0);
    EXPECT_EQ(bar->cell()->knobRect().y(), 0); // at the top

    // Setting row 7 through the reader has to reach the bar unflipped. Were the direction reversed
    // for readers, it would arrive as 10 - 7 = 3.
    value->setCurrentValue(7);
    EXPECT_EQ(bar->integerValue(), 7);
    EXPECT_EQ(actions, (std::vector<Action>{{7, false}, {7, true}}));
    act(iface, QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(bar->integerValue(), 8);
    EXPECT_GT(bar->cell()->knobRect().y(), 50); // towards the bottom

    // A list that fits has nothing to scroll: its maximum falls below 0.
    bar->setMaxValue(-3);
    // The reader must not be told a range whose end lies before its start. With a maximum of -3 it
    // hears 0 to 0, and the current value, 8 until now, also reads as 0.
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 0);
    EXPECT_EQ(value->currentValue().toInt(), 0);
}

// Both buttons share one click counter, so it shows that a reader's press runs the same action as
// a click and runs it exactly once.
TEST_F(SkinAccessibilityTest, ButtonsAndSwitchesArePressedAsAClickPressesThem)
{
    int clicks = 0;
    auto* play = new Button(&host);
    play->setFrame(39, 88, 23, 18);
    play->setAccessibleName("Play");
    play->action = [&clicks](Button*) { ++clicks; };
    auto* shuffle = new Button(&host);
    shuffle->setFrame(164, 89, 47, 15);
    shuffle->setAccessibleName("Shuffle");
    shuffle->checkable = true;
    // The action flips the state, not the press. If the button also flipped itself beforehand, the
    // two flips would cancel and the switch would still read as unchecked.
    shuffle->action = [&clicks](Button* b) {
        ++clicks;
        b->setState(b->isOn() ? 0 : 1);
    };

    // Without `checkable` the button offers Press alone and reports itself as not checkable, so a
    // reader does not announce an on or off state.
    QAccessibleInterface* button = accessible(play);
    EXPECT_EQ(button->role(), QAccessible::PushButton);
    EXPECT_EQ(nameOf(button), "Play");
    EXPECT_FALSE(button->state().checkable);
    EXPECT_EQ(actionsOf(button), QStringList{QAccessibleActionInterface::pressAction()});
    act(button, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);

    QAccessibleInterface* toggle = accessible(shuffle);
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(nameOf(toggle), "Shuffle");
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_FALSE(toggle->state().checked);
    // A checkable button offers Toggle in place of Press. A reader looks actions up by name, so
    // swapping the two would leave the switch without its expected action.
    EXPECT_EQ(actionsOf(toggle), QStringList{QAccessibleActionInterface::toggleAction()});
    act(toggle, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(toggle->state().checked);
    // Changed from the owner's side, with no reader involved. The interface fetched earlier must
    // read the live state and not one kept from the toggle.
    shuffle->setState(0);
    EXPECT_FALSE(toggle->state().checked);
    // An action of another name does nothing.
    act(toggle, QAccessibleActionInterface::scrollUpAction());
    // Still 2: neither the owner's change of state nor the unsupported action ran the click
    // handler.
    EXPECT_EQ(clicks, 2);
}

TEST_F(SkinAccessibilityTest, DisplaysAreReadByWhatTheyShow)
{
    // Shared by the timer cases that need a mode. It starts with time left switched off, so those
    // timers read as elapsed time.
    auto time = std::make_shared<TimeMode>();
    struct Case {
        const char* what;
        // A factory rather than a finished widget, so each display is built in the loop under its
        // own trace label. The host owns the result.
        std::function<SkinWidget*()> make;
        QAccessible::Role role;
        QString name;
        QString description;
    };
    const std::vector<Case> cases{
        {"title",
         [&] {
             auto* d = new TitleDisplay(&host);
             d->text = QStringLiteral("3. Ärtist - Sång (4:05)");
             d->rebuildText();
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("3. Ärtist - Sång (4:05)"),
         {}},
        {"title capped",
         [&] {
             auto* d = new TitleDisplay(&host);
             // Has to be longer than `kMaxCharacters`, or the case would pass without the text
             // being cut.
             d->text = QString(3000, QLatin1Char('x'));
             d->rebuildText();
             return d;
         },
         QAccessible::StaticText,
         QString(TitleDisplay::kMaxCharacters, QLatin1Char('x')),
         {}},
        {"time played",
         [&] {
             auto* d = new BigTimerDisplay(&host);
             d->coreApi = time;
             // Seconds played, against a total of 300. With time left switched off, 83 seconds
             // read as 1:23 and the total plays no part.
             d->duration = 83;
             d->totalDuration = 300;
             d->updateTime();
             return d;
         },
         QAccessible::StaticText, QStringLiteral("1:23"), QStringLiteral("Time Elapsed")},
        {"time of a long track",
         [&] {
             auto* d = new SmallTimerDisplay(&host);
             // 7507 seconds. Minutes are not carried over into hours, so the reader hears 125:07.
             // No mode object is set here, and the display then counts as showing elapsed time.
             d->duration = 125 * 60 + 7;
             d->updateTime();
             return d;
         },
         QAccessible::StaticText, QStringLiteral("125:07"), QStringLiteral("Time Elapsed")},
        {"nothing playing", [&] { return new BigTimerDisplay(&host); }, QAccessible::StaticText, QString(),
         QStringLiteral("Time Elapsed")},
        {"bitrate",
         [&] {
             auto* d = new BitrateDisplay(&host);
             d->setValue(128);
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("128 kbps"),
         {}},
        {"no bitrate", [&] { return new BitrateDisplay(&host); }, QAccessible::StaticText, QString(), {}},
        {"sample rate",
         [&] {
             auto* d = new MixrateDisplay(&host);
             // The display takes hertz and shows whole kilohertz, so 44100 reads as 44 and the
             // remaining 100 is dropped.
             d->setValue(44100);
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("44 kHz"),
         {}},
        {"a high sample rate",
         [&] {
             auto* d = new MixrateDisplay(&host);
             d->setValue(192000);
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("192 kHz"),
         {}},
        {"mono",
         [&] {
             auto* d = new MonoStereoView(&host);
             d->setChannels(1);
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("Mono"),
         {}},
        {"six channels",
         [&] {
             auto* d = new MonoStereoView(&host);
             // More than two channels still read as Stereo, while the case without a call to
             // `setChannels` has no name at all.
             d->setChannels(6);
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("Stereo"),
         {}},
        {"no channels", [&] { return new MonoStereoView(&host); }, QAccessible::StaticText, QString(), {}},
        {"playing",
         [&] {
             auto* d = new StatusIndicator(&host);
             d->setState(PlayState::playing());
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("Playing"),
         {}},
        {"paused",
         [&] {
             auto* d = new StatusIndicator(&host);
             d->setState(PlayState::paused());
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("Paused"),
         {}},
        {"buffering",
         [&] {
             auto* d = new StatusIndicator(&host);
             d->setState(PlayState::stalled(40));
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("Buffering 40%"),
         {}},
        {"stopped", [&] { return new StatusIndicator(&host); }, QAccessible::StaticText, QStringLiteral("Stopped"), {}},
        {"playlist times",
         [&] {
             auto* d = new PlaylistInfoDisplay(&host);
             d->setText(QStringLiteral("0:00/3:20"));
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("0:00/3:20"),
         {}},
        {"shaded playlist's song",
         [&] {
             auto* d = new PlSongDisplay(&host);
             d->showSong(QStringLiteral("2. Song"), QStringLiteral("3:59"));
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("2. Song 3:59"),
         {}},
        {"shaded playlist without a song",
         [&] {
             auto* d = new PlSongDisplay(&host);
             // Missing values are not an empty text: the display then shows a phrase of its own,
             // and the reader gets that phrase.
             d->showSong(std::nullopt, std::nullopt);
             return d;
         },
         QAccessible::StaticText,
         QStringLiteral("No file"),
         {}},
        {"visualizer", [&] { return new Visualizer(&host); }, QAccessible::Animation, QString(),
         QStringLiteral("Spectrum analyzer")},
        {"equalizer curve", [&] { return new EqGraphThingy(&host); }, QAccessible::Graphic, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinWidget* widget = c.make();
        QAccessibleInterface* iface = accessible(widget);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(nameOf(iface), c.name);
        EXPECT_EQ(iface->text(QAccessible::Description), c.description);
        // The owner's name and description win over what the widget shows.
        widget->setAccessibleName(QStringLiteral("Owner's name"));
        widget->setAccessibleDescription(QStringLiteral("Owner's description"));
        EXPECT_EQ(nameOf(iface), "Owner's name");
        EXPECT_EQ(iface->text(QAccessible::Description), "Owner's description");
    }
}

TEST_F(SkinAccessibilityTest, TheTimeAndTheVisualizerArePressedAsAClickPressesThem)
{
    auto mode = std::make_shared<TimeMode>();
    auto* timer = new BigTimerDisplay(&host);
    timer->coreApi = mode;
    timer->duration = 83;
    timer->totalDuration = 300;
    timer->updateTime();
    QAccessibleInterface* time = accessible(timer);
    act(time, QAccessibleActionInterface::pressAction());
    // Delivers what the press may have posted for later, so that the mode and the text are read
    // after the change and not before it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mode->on);
    // The remaining time is shown as a negative: 83 - 300 = -217 seconds, which is 3 minutes 37
    // with a minus sign.
    EXPECT_EQ(nameOf(time), "-3:37");
    EXPECT_EQ(time->text(QAccessible::Description), "Time Remaining");

    auto* visualizer = new Visualizer(&host);
    int changes = 0;
    visualizer->styleChangedHandler = [&changes] { ++changes; };
    QAccessibleInterface* vis = accessible(visualizer);
    // A new visualizer starts as the spectrum analyzer, so three presses go once round the styles
    // and end where they began.
    const std::vector<QString> styles{"Oscilloscope", "Off", "Spectrum analyzer"};
    for (const QString& style : styles) {
        act(vis, QAccessibleActionInterface::pressAction());
        EXPECT_EQ(vis->text(QAccessible::Description), style);
    }
    // One call per press. The handler must not also run when the description is merely read.
    EXPECT_EQ(changes, 3);
}

TEST_F(SkinAccessibilityTest, TheClutterBarsItemsArePartsReadAndPressedLikeButtons)
{
    auto* bar = new ClutterBar(&host);
    bar->setFrame(10, 22, 8, 43);
    bar->show();
    std::vector<std::string> told;
    bar->overItemHandler = [&told](int item) { told.push_back("over " + std::to_string(item)); };
    bar->selectItemHandler = [&told](std::optional<int> item) {
        // A selection can be empty, and -1 stands for that in the log, as it cannot be mistaken
        // for an item number.
        told.push_back("select " + std::to_string(item.value_or(-1)));
    };
    // The first flag is Always on Top and the second Double Size. They are the two checkable
    // items, at indexes 1 and 3; the other three are plain buttons.
    bar->setModes(true, false);
    QAccessibleInterface* iface = accessible(bar);
    EXPECT_EQ(iface->role(), QAccessible::ToolBar);
    ASSERT_EQ(iface->childCount(), 5);
    struct Item {
        QAccessible::Role role;
        QString name;
        bool checkable;
        bool checked;
    };
    const std::vector<Item> items{
        {QAccessible::PushButton, "Options menu", false, false},
        {QAccessible::CheckBox, "Always on Top", true, true},
        {QAccessible::PushButton, "File info box", false, false},
        {QAccessible::CheckBox, "Double Size", true, false},
        {QAccessible::PushButton, "Visualization menu", false, false},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* child = iface->child(i);
        ASSERT_NE(child, nullptr);
        const Item& want = items[static_cast<std::size_t>(i)];
        EXPECT_EQ(child->role(), want.role);
        EXPECT_EQ(nameOf(child), want.name);
        // The state's fields are bit-fields, which cannot bind to the references EXPECT_EQ takes.
        // The conversion to bool makes a plain value first.
        EXPECT_EQ(bool(child->state().checkable), want.checkable);
        EXPECT_EQ(bool(child->state().checked), want.checked);
        EXPECT_EQ(child->parent(), iface);
        // Parent, index and position must lead back to the same child. Readers walk the tree in
        // each of these directions, and a mismatch would make them lose their place.
        EXPECT_EQ(iface->indexOfChild(child), i);
        EXPECT_EQ(child, iface->child(i)); // the same part each time
        EXPECT_EQ(iface->childAt(child->rect().center().x(), child->rect().center().y()), child);
    }
    // One past the last item gives null rather than a wrong part, so a reader that goes too far
    // learns that the bar ends there.
    EXPECT_EQ(iface->child(5), nullptr);

    // Each item's band, on the screen at either size.
    for (int scale : {1, 2}) {
        bar->setScale(scale);
        // Taken after the scale is set and left unmultiplied, because it is already a screen
        // position. Only offsets and sizes within the bar grow with the scale.
        const QPoint origin = bar->mapToGlobal(QPoint(0, 0));
        // Item 1 begins 10 pixels down and is 8 high. At scale 2 it must lie 20 below the origin
        // and measure 16 by 16.
        EXPECT_EQ(iface->child(1)->rect(), QRect(origin + QPoint(0, 10) * scale, QSize(8, 8) * scale)) << scale;
        EXPECT_EQ(iface->child(4)->rect(), QRect(origin + QPoint(0, 33) * scale, QSize(8, 7) * scale)) << scale;
    }

    act(iface->child(3), QAccessibleActionInterface::toggleAction());
    act(iface->child(0), QAccessibleActionInterface::pressAction());
    // Each activation first tells which item the pointer would be over and then selects it, in the
    // order a mouse click gives. An owner relying on the first call must not miss it.
    EXPECT_EQ(told, (std::vector<std::string>{"over 3", "select 3", "over 0", "select 0"}));
    // The checked states follow the modes the owner sets, so swapping the two flags must swap the
    // marks on items 1 and 3.
    bar->setModes(false, true);
    EXPECT_FALSE(iface->child(1)->state().checked);
    EXPECT_TRUE(iface->child(3)->state().checked);
}

TEST_F(SkinAccessibilityTest, APopUpStripsItemsAreItsMenuItemsAndPickingOneRunsItsAction)
{
    auto* strip = new PopupButton(&host);
    const QRectF closed(11, 150, 25, 18);
    strip->setFrame(closed);
    strip->baseFrame = closed;
    // Blank sprites are enough: the number of images decides how many items there are, and each
    // needs a name at the same index in `itemNames`.
    strip->normalImages.resize(3);
    strip->selectedImages.resize(3);
    strip->itemNames = {"Add Files…", "Add Folder…", "Add Location…"};
    strip->setAccessibleName("Add");
    strip->show();
    std::vector<int> chosen;
    strip->onAction = [&chosen, strip](int item) {
        // The strip has to be closed before it reports. An action that opens a dialog, for
        // instance, would otherwise run with the strip still open behind it.
        EXPECT_FALSE(strip->menuIsOpened());
        chosen.push_back(item);
    };
    QAccessibleInterface* iface = accessible(strip);
    EXPECT_EQ(iface->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(nameOf(iface), "Add");
    // The items are counted while the strip is still closed, so a reader can list them without
    // opening it first.
    ASSERT_EQ(iface->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(iface->child(i)->role(), QAccessible::MenuItem);
        EXPECT_EQ(nameOf(iface->child(i)), strip->itemNames[std::size_t(i)]);
    }

    // Pressing the strip opens it as a click does; its items lie where
    // they show, the lowest at the closed button's place.
    act(iface, QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(strip->menuIsOpened());
    // Measured after opening, when the height is 3 * 18 = 54. Items are counted from this bottom
    // edge: item 0 starts 18 above it and item 2 starts 54 above it.
    const QPoint bottomLeft = strip->mapToGlobal(QPoint(0, strip->height()));
    EXPECT_EQ(iface->child(0)->rect(), QRect(bottomLeft - QPoint(0, 18), QSize(25, 18)));
    EXPECT_EQ(iface->child(2)->rect(), QRect(bottomLeft - QPoint(0, 54), QSize(25, 18)));

    act(iface->child(2), QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(strip->menuIsOpened());
    EXPECT_EQ(strip->frame(), closed);
    // The strip is closed by now, yet its item can still be picked. The report must arrive all the
    // same, which is why the list ends with 0.
    act(iface->child(0), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
}

} // namespace
} // namespace kavio::test
