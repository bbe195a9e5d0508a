// SPDX-License-Identifier: GPL-3.0-or-later
// The classic skin's real windows as a screen reader reads them through
// Qt's accessibility: each window and form (normal, shaded, double size)
// holds its controls with their roles, names, values and states, and the
// controls' actions do what clicks do.
#include "FakeHost.h"
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerWindow.h"
#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistNormalView.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/PlaylistWindow.h"
#include "skin/ClassicSkinConfig.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace kavio::test {
namespace {

// Puts the classic skin plugin over a fake host and a fake queue filled with known values, then
// walks the tree of QAccessible interfaces its windows offer. The helpers look a control up by
// role and exact name below a window's root, then read its value or run an action on it. Effects
// are checked on both sides: in the fakes' calls and fields, and in what the interface reads
// afterwards. A shade change replaces the content views, so events must be settled after it and
// controls looked up afresh. Qt's accessibility cache owns the interfaces, so nothing here deletes
// them.
QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// A missing interface reads as an empty name, so this can be used on a failed lookup without a
// check of its own.
QString nameOf(const QAccessibleInterface* iface) { return iface ? iface->text(QAccessible::Name) : QString(); }

// Every interface below `root`, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit)
{
    // The root itself is not visited. A parent is visited before its children, and an index that
    // gives no interface is passed over.
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i)) {
            visit(child);
            walk(child, visit);
        }
    }
}

// The first interface below `root` of that role and name.
QAccessibleInterface* find(QAccessibleInterface* root, QAccessible::Role role, const QString& name)
{
    // The walk has no early exit, so the check on `found` is what keeps the first match when later
    // ones fit too. The name must match in full, and the role tells namesakes apart: the playlist
    // window has both a List and a ScrollBar called "Playlist". Null means that nothing matched.
    QAccessibleInterface* found = nullptr;
    walk(root, [&](QAccessibleInterface* i) {
        if (!found && i->role() == role && nameOf(i) == name)
            found = i;
    });
    return found;
}

// Null for a missing control as well as for one without a value, so one ASSERT_NE at the caller
// covers both.
QAccessibleValueInterface* valueOf(QAccessibleInterface* iface) { return iface ? iface->valueInterface() : nullptr; }

// Runs a named action on a control. It takes the result of find() directly, as a null is reported
// here as a failure. The assertions return from this helper only, so the calling test goes on to
// its next check.
void act(QAccessibleInterface* iface, const QString& action)
{
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    // The offer is checked first because doAction() reports nothing back: an action the control
    // does not have would otherwise show up only as a missing effect later on.
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action)) << nameOf(iface).toStdString();
    iface->actionInterface()->doAction(action);
}

using Role = QAccessible::Role;
struct Control {
    Role role;
    QString name;
};

class SkinnedWindowsAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration is shared by the whole process, so settings left by an earlier test
        // would leak into this one without a reset before the plugin is built.
        ClassicSkinConfig::shared() = ClassicSkinConfig();
        // Twelve entries are more than the playlist shows at once, which the scrolling and
        // off-screen checks rely on.
        queue.fill(12);
        for (PlaylistItem& item : queue.items)
            item.artist = QStringLiteral("Artist");
        // 245 seconds read as 4:05. This is the one entry given a duration here, so the other rows
        // are expected without a time.
        queue.items[1].duration = 245;
        // Indices count from 0 but rows are read from 1: the selected entry is the one read as
        // "3.", and the active one below is read as "2.".
        queue.items[2].selected = true;
        queue.active = 1;
        host.state = State::playing();
        // The fraction is dropped in both readings: the time display says 1:23 and the position
        // slider 83.
        host.position_ = 83.4;
        host.duration_ = 245;
        host.seekable = true;
        host.volume_ = 70;
        host.balance_ = -40;
        host.bitrate_ = 128;
        host.sampleRate_ = 44100;
        host.channels_ = 2;
        host.eqOn = true;
        // The preamp comes first, then the ten bands from 60 Hz to 16 kHz. The two ends, 0 and 63,
        // and the middle, 31, are all among them, so the reversed slider scale is tested over its
        // full range.
        host.eqValues = {31, 0, 10, 20, 31, 40, 50, 63, 31, 31, 31};
        queue.shuffle_ = true;
        // The real window system: the windows show (offscreen), so the
        // readers' visibility states are the real ones.
        plugin = std::make_unique<ClassicSkinPlugin>(host, queue, nullptr);
        plugin->start();
        settle();
        // The tick lets the windows take up the player's state set above. It is settled again so
        // that a test begins with no event left waiting.
        plugin->timerTick();
        settle();
    }
    void TearDown() override
    {
        // The plugin goes before the configuration is reset, so anything it might still store
        // there while closing is wiped as well.
        plugin.reset();
        ClassicSkinConfig::shared() = ClassicSkinConfig();
    }
    // Runs what was queued, and deletes the content views a shade change
    // replaced.
    static void settle()
    {
        // No event loop runs in these tests, and processEvents() alone does not carry out a
        // deleteLater() called outside one. The deferred deletes are therefore sent by hand, and
        // last, so that those asked for by the events just handled are included. After this call
        // an interface taken from a replaced view must not be used.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every control of the form `window` is in: each expected one is there
    // and shown, and every shown part that is no container has a name.
    static void expectControls(Window* window, const QString& title, const std::vector<Control>& controls)
    {
        // The window must already be in the form to be checked, with its events settled. The
        // assertions end only this helper, so the remaining forms are still checked after a
        // failure.
        QAccessibleInterface* root = accessible(window);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->role(), QAccessible::Window);
        EXPECT_EQ(nameOf(root), title);
        for (const Control& c : controls) {
            QAccessibleInterface* found = find(root, c.role, c.name);
            ASSERT_NE(found, nullptr) << title.toStdString() << ": " << c.name.toStdString();
            EXPECT_FALSE(found->state().invisible) << c.name.toStdString();
            EXPECT_TRUE(found->isValid());
            // Both rectangles are in screen coordinates. The centre is tested and not the whole
            // rectangle, so a control may reach over the window's edge but may not lie outside it.
            EXPECT_TRUE(root->rect().contains(found->rect().center())) << c.name.toStdString();
        }
        walk(root, [&](QAccessibleInterface* i) {
            // Client and ToolBar interfaces only group others, so they may go without a name.
            // Whatever else is on screen must have one, including parts that the expected list
            // leaves out.
            const bool container = i->role() == QAccessible::Client || i->role() == QAccessible::ToolBar;
            if (i->state().invisible || i->state().offscreen || container)
                return;
            EXPECT_FALSE(nameOf(i).isEmpty()) << title.toStdString() << ": a part of role " << i->role();
        });
        // No part of a window's controls is a bare, nameless filler.
        walk(root, [&](QAccessibleInterface* i) {
            // A visible Client with children passes as a group. One without any would be a stop at
            // which a reader has nothing to say.
            if (!i->state().invisible && i->childCount() == 0) {
                EXPECT_NE(i->role(), QAccessible::Client) << title.toStdString();
            }
        });
    }

    // The plugin is built on the host and the queue, so it is declared after them: members are
    // destroyed in reverse order, and both fakes outlive it.
    FakeHost host;
    FakeQueue queue;
    std::unique_ptr<ClassicSkinPlugin> plugin;
};

// Shared by the main window, normal and shaded, and the normal playlist window, all of which must
// offer the same six buttons under the same names.
const std::vector<Control> kTransport{{Role::PushButton, "Previous"}, {Role::PushButton, "Play"},
                                      {Role::PushButton, "Pause"},    {Role::PushButton, "Stop"},
                                      {Role::PushButton, "Next"},     {Role::PushButton, "Eject"}};

// Takes the first list by value and extends that copy, so kTransport stays as it is for the next
// form.
std::vector<Control> with(std::vector<Control> controls, const std::vector<Control>& more)
{
    controls.insert(controls.end(), more.begin(), more.end());
    return controls;
}

TEST_F(SkinnedWindowsAccessibilityTest, EveryFormOfEveryWindowReadsAsAWindowOfNamedControls)
{
    const QString playing = QStringLiteral("Artist - Song 1 - Kavio");
    // The window is fetched through a function when its turn comes. The title is the whole
    // accessible name of the window, and the controls are those that must be there; further ones
    // are allowed as long as they have names.
    struct Form {
        const char* what;
        std::function<Window*()> window;
        bool shaded;
        QString title;
        std::vector<Control> controls;
    };
    // A normal form stands before the shaded form of the same window, and the loop carries the
    // window from one to the other. The texts follow from the fixture: active entry 1 is read as
    // "2. Artist - Song 1", with its time in brackets in the main window and without them in the
    // playlist, and 44100 Hz is read as "44 kHz". The playlist's menu items are expected although
    // no menu is opened, so they have to be readable while the menus are closed.
    const std::vector<Form> forms{
        {"main window", [&] { return plugin->mainWindow(); }, false, playing,
         with(kTransport, {{Role::PushButton, "Menu"},
                           {Role::PushButton, "Minimize"},
                           {Role::PushButton, "Shade"},
                           {Role::PushButton, "Close"},
                           {Role::CheckBox, "Equalizer"},
                           {Role::CheckBox, "Playlist Editor"},
                           {Role::CheckBox, "Shuffle"},
                           {Role::CheckBox, "Repeat"},
                           {Role::Slider, "Volume"},
                           {Role::Slider, "Balance"},
                           {Role::Slider, "Position"},
                           {Role::Animation, "Visualizer"},
                           {Role::StaticText, "2. Artist - Song 1 (4:05)"},
                           {Role::StaticText, "1:23"},
                           {Role::StaticText, "128 kbps"},
                           {Role::StaticText, "44 kHz"},
                           {Role::StaticText, "Stereo"},
                           {Role::StaticText, "Playing"},
                           {Role::PushButton, "Options menu"},
                           {Role::CheckBox, "Always on Top"},
                           {Role::PushButton, "File info box"},
                           {Role::CheckBox, "Double Size"},
                           {Role::PushButton, "Visualization menu"}})},
        {"main window shaded", [&] { return plugin->mainWindow(); }, true, playing,
         with(kTransport, {{Role::PushButton, "Menu"},
                           {Role::PushButton, "Minimize"},
                           {Role::PushButton, "Unshade"},
                           {Role::PushButton, "Close"},
                           {Role::Slider, "Position"},
                           {Role::Animation, "Visualizer"},
                           {Role::StaticText, "1:23"}})},
        {"equalizer",
         [&] { return plugin->equalizerWindow(); },
         false,
         "Kavio Equalizer",
         {{Role::CheckBox, "On"},
          {Role::CheckBox, "Auto"},
          {Role::PushButton, "Presets"},
          {Role::PushButton, "Shade"},
          {Role::PushButton, "Close"},
          {Role::Graphic, "Equalizer curve"},
          {Role::Slider, "Preamp"},
          {Role::Slider, "60 Hz"},
          {Role::Slider, "170 Hz"},
          {Role::Slider, "310 Hz"},
          {Role::Slider, "600 Hz"},
          {Role::Slider, "1 kHz"},
          {Role::Slider, "3 kHz"},
          {Role::Slider, "6 kHz"},
          {Role::Slider, "12 kHz"},
          {Role::Slider, "14 kHz"},
          {Role::Slider, "16 kHz"}}},
        {"equalizer shaded",
         [&] { return plugin->equalizerWindow(); },
         true,
         "Kavio Equalizer",
         {{Role::Slider, "Volume"},
          {Role::Slider, "Balance"},
          {Role::PushButton, "Unshade"},
          {Role::PushButton, "Close"}}},
        {"playlist", [&] { return plugin->playlistWindow(); }, false, "Kavio Playlist",
         with(kTransport, {{Role::List, "Playlist"},
                           {Role::ListItem, "1. Artist - Song 0"},
                           {Role::ListItem, "2. Artist - Song 1 4:05"},
                           {Role::ScrollBar, "Playlist"},
                           {Role::StaticText, "1:23"},
                           {Role::ButtonMenu, "Add"},
                           {Role::ButtonMenu, "Remove"},
                           {Role::ButtonMenu, "Select"},
                           {Role::ButtonMenu, "Miscellaneous"},
                           {Role::ButtonMenu, "List"},
                           {Role::MenuItem, "Add Files…"},
                           {Role::MenuItem, "Add Folder…"},
                           {Role::MenuItem, "Add Location…"},
                           {Role::MenuItem, "Remove Selected"},
                           {Role::MenuItem, "Crop Selected"},
                           {Role::MenuItem, "Clear Playlist"},
                           {Role::MenuItem, "Remove Missing or Delete Files…"},
                           {Role::MenuItem, "Select All"},
                           {Role::MenuItem, "Select None"},
                           {Role::MenuItem, "Invert Selection"},
                           {Role::MenuItem, "Miscellaneous Options…"},
                           {Role::MenuItem, "Info…"},
                           {Role::MenuItem, "Sort List…"},
                           {Role::MenuItem, "Open Playlist…"},
                           {Role::MenuItem, "Save Playlist…"},
                           {Role::MenuItem, "New Playlist"},
                           {Role::PushButton, "Shade"},
                           {Role::PushButton, "Close"}})},
        {"playlist shaded",
         [&] { return plugin->playlistWindow(); },
         true,
         "Kavio Playlist",
         {{Role::StaticText, "2. Artist - Song 1 4:05"}, {Role::PushButton, "Unshade"}, {Role::PushButton, "Close"}}},
        {"album art",
         [&] { return plugin->albumArtWindow(); },
         false,
         "Kavio Album Art",
         {{Role::Graphic, "Album Art"}, {Role::PushButton, "Close"}}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        Window* window = form.window();
        // The shade state is set only when it differs, so a window that already has the wanted
        // form keeps its views.
        if (window->isShaded() != form.shaded)
            window->setShaded(form.shaded);
        // The tick comes after the shade change, so the form just brought in has the current time
        // and title. Settling then removes the replaced views before the tree is walked.
        plugin->timerTick();
        settle();
        expectControls(window, form.title, form.controls);
    }
}

TEST_F(SkinnedWindowsAccessibilityTest, ValuesAndStatesAreThePlayers)
{
    QAccessibleInterface* main = accessible(plugin->mainWindow());
    QAccessibleInterface* eq = accessible(plugin->equalizerWindow());
    struct Value {
        QAccessibleInterface* root;
        Role role;
        QString name;
        int value, min, max;
    };
    // The position's upper end is the track's length in seconds. The balance has a negative lower
    // end, so its range is not the 0 to 100 of the volume.
    const std::vector<Value> values{
        {main, Role::Slider, "Volume", 70, 0, 100},
        {main, Role::Slider, "Balance", -40, -100, 100},
        {main, Role::Slider, "Position", 83, 0, 245},
        // Slider values grow upwards with the boost: 63 - the player's value.
        {eq, Role::Slider, "Preamp", 32, 0, 63},
        {eq, Role::Slider, "60 Hz", 63, 0, 63},
        {eq, Role::Slider, "170 Hz", 53, 0, 63},
        {eq, Role::Slider, "1 kHz", 23, 0, 63},
        {eq, Role::Slider, "6 kHz", 0, 0, 63},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.name.toStdString());
        QAccessibleValueInterface* value = valueOf(find(v.root, v.role, v.name));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), v.value);
        EXPECT_EQ(value->minimumValue().toInt(), v.min);
        EXPECT_EQ(value->maximumValue().toInt(), v.max);
    }
    struct Checked {
        QAccessibleInterface* root;
        QString name;
        bool checked;
    };
    const std::vector<Checked> switches{
        {main, "Shuffle", true},
        {main, "Repeat", false},
        {main, "Equalizer", true},
        {main, "Playlist Editor", true},
        {main, "Always on Top", false},
        {main, "Double Size", false},
        {eq, "On", true},
        {eq, "Auto", false},
    };
    for (const Checked& s : switches) {
        QAccessibleInterface* found = find(s.root, Role::CheckBox, s.name);
        ASSERT_NE(found, nullptr) << s.name.toStdString();
        EXPECT_TRUE(found->state().checkable) << s.name.toStdString();
        // The state flags are bit-fields, so they are turned into a bool before being compared
        // with one.
        EXPECT_EQ(bool(found->state().checked), s.checked) << s.name.toStdString();
    }

    // The rows: every entry, read as its row shows it; the selected one
    // selected; those scrolled away off screen.
    QAccessibleInterface* list = find(accessible(plugin->playlistWindow()), Role::List, "Playlist");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 12);
    // The cast holds only while the playlist is unshaded, as the shaded form has another content
    // view and the result would be null.
    const PlaylistView* view = qobject_cast<PlaylistNormalView*>(plugin->playlistWindow()->contentView())->playlistView;
    // Without a row beyond the visible ones, the off-screen check below would have nothing to
    // test.
    ASSERT_LT(view->visibleRows(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* row = list->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), Role::ListItem);
        // Parent, index and child must agree, as a reader moves through the list by all three.
        // Comparing pointers works only if the list hands out the same interface for a row each
        // time.
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(list->indexOfChild(row), i);
        const QString text = QStringLiteral("%1. Artist - Song %2").arg(i + 1).arg(i);
        EXPECT_EQ(nameOf(row), i == 1 ? text + " 4:05" : text);
        EXPECT_TRUE(row->state().selectable);
        EXPECT_EQ(bool(row->state().selected), i == 2);
        EXPECT_EQ(bool(row->state().offscreen), i >= view->visibleRows());
        // Only rows on screen are hit-tested: asking for the item at the centre of a row's own
        // screen rectangle must lead back to that row.
        if (i < view->visibleRows()) {
            EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
        }
    }
    EXPECT_EQ(list->child(12), nullptr);

    // A queue that shrank has fewer rows; a row past the end reads empty.
    QAccessibleInterface* last = list->child(11);
    queue.fill(3);
    plugin->updateAll();
    settle();
    EXPECT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(11), nullptr);
    EXPECT_EQ(list->indexOfChild(last), -1);
    EXPECT_TRUE(nameOf(last).isEmpty());
}

TEST_F(SkinnedWindowsAccessibilityTest, ReadersPressesAndChangesDoWhatClicksAndDragsDo)
{
    QAccessibleInterface* main = accessible(plugin->mainWindow());
    QAccessibleInterface* list = accessible(plugin->playlistWindow());
    QAccessibleInterface* eq = accessible(plugin->equalizerWindow());
    // A null hostCall means that the host must not be called at all. A null queueCall means only
    // that the queue's calls are not looked at.
    struct Press {
        QAccessibleInterface* root;
        Role role;
        QString name;
        QString action;
        const char* hostCall;
        const char* queueCall;
    };
    const QString press = QAccessibleActionInterface::pressAction();
    // The presses run in this order on one plugin and one queue. They must leave all twelve
    // entries in place, because the entry pressed last and the scroll bar check further down both
    // count on them.
    const std::vector<Press> presses{
        {main, Role::PushButton, "Play", press, "play", nullptr},
        {main, Role::PushButton, "Pause", press, "pause", nullptr},
        {main, Role::PushButton, "Stop", press, "stop", nullptr},
        {main, Role::PushButton, "Next", press, "next", nullptr},
        {main, Role::PushButton, "Previous", press, "previous", nullptr},
        {main, Role::PushButton, "Eject", press, "openFiles clear", nullptr},
        {main, Role::PushButton, "Options menu", press, "showPreferences", nullptr},
        {main, Role::PushButton, "File info box", press, "showInfo", nullptr},
        {list, Role::PushButton, "Play", press, "play", nullptr},
        {list, Role::PushButton, "Eject", press, "openFiles clear", nullptr},
        {list, Role::MenuItem, "Add Folder…", press, "openFolder add", nullptr},
        {list, Role::MenuItem, "Add Location…", press, "openUrl add", nullptr},
        {list, Role::MenuItem, "Info…", press, "showInfo", nullptr},
        {list, Role::MenuItem, "Save Playlist…", press, "savePlaylist", nullptr},
        {list, Role::MenuItem, "Select All", press, nullptr, "selectAll"},
        {list, Role::MenuItem, "Crop Selected", press, nullptr, "cropSelected"},
        // An entry pressed plays, as a double click does.
        {list, Role::ListItem, "4. Artist - Song 3", press, "play", "active 3"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name.toStdString());
        host.calls.clear();
        queue.calls.clear();
        act(find(p.root, p.role, p.name), p.action);
        // Settled before the check, so a call that was queued and not made at once is counted too.
        // The call lists are cleared before each press, so a match cannot come from an earlier
        // one.
        settle();
        if (p.hostCall) {
            EXPECT_TRUE(host.called(p.hostCall)) << ::testing::PrintToString(host.calls);
        } else {
            EXPECT_TRUE(host.calls.empty()) << ::testing::PrintToString(host.calls);
        }
        if (p.queueCall) {
            EXPECT_TRUE(queue.called(p.queueCall)) << ::testing::PrintToString(queue.calls);
        }
    }

    // Switches change what they switch and read the new state.
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // The fixture starts with shuffle on and repeat off, so the two toggles are tested in opposite
    // directions. Each control is read again after its action, which shows that the new state
    // reached the interface as well as the fake.
    act(find(main, Role::CheckBox, "Shuffle"), toggle);
    EXPECT_FALSE(queue.shuffle_);
    EXPECT_FALSE(find(main, Role::CheckBox, "Shuffle")->state().checked);
    act(find(main, Role::CheckBox, "Repeat"), toggle);
    EXPECT_TRUE(queue.repeating_);
    EXPECT_TRUE(find(main, Role::CheckBox, "Repeat")->state().checked);
    act(find(main, Role::CheckBox, "Always on Top"), toggle);
    EXPECT_TRUE(host.onTop);
    EXPECT_TRUE(find(main, Role::CheckBox, "Always on Top")->state().checked);
    act(find(eq, Role::CheckBox, "On"), toggle);
    EXPECT_FALSE(host.eqOn);
    EXPECT_FALSE(find(eq, Role::CheckBox, "On")->state().checked);
    act(find(main, Role::CheckBox, "Equalizer"), toggle);
    EXPECT_FALSE(plugin->equalizerWindow()->isShownOnScreen());
    EXPECT_FALSE(find(main, Role::CheckBox, "Equalizer")->state().checked);
    // The equalizer is brought back because the slider and shade checks below work on its window.
    act(find(main, Role::CheckBox, "Equalizer"), toggle);
    EXPECT_TRUE(plugin->equalizerWindow()->isShownOnScreen());

    // A reader's new value reaches the player as a drag and its release do.
    host.calls.clear();
    valueOf(find(main, Role::Slider, "Volume"))->setCurrentValue(30);
    EXPECT_EQ(host.volume_, 30);
    valueOf(find(main, Role::Slider, "Balance"))->setCurrentValue(60);
    EXPECT_EQ(host.balance_, 60);
    valueOf(find(main, Role::Slider, "Position"))->setCurrentValue(200);
    EXPECT_TRUE(host.called("seek 200")) << ::testing::PrintToString(host.calls);
    // The reversal works on the way in too: the slider's 50 reaches the player as 63 - 50 = 13, at
    // index 1 since index 0 is the preamp.
    valueOf(find(eq, Role::Slider, "60 Hz"))->setCurrentValue(50);
    ASSERT_EQ(host.eqValues.size(), 11u);
    EXPECT_EQ(host.eqValues[1], 13);
    // A step from the centre goes past its catch (31 and 33 snap back to
    // 32), and a step back lands on it.
    QAccessibleInterface* preamp = find(eq, Role::Slider, "Preamp");
    // The steps are two wide: 32 goes to 34, stored as 63 - 34 = 29, then back to 32 and on to 30,
    // stored as 33. With steps of one the slider would be caught at the centre and could not leave
    // it by these actions.
    act(preamp, QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(valueOf(preamp)->currentValue().toInt(), 34);
    EXPECT_EQ(host.eqValues[0], 29);
    act(preamp, QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(valueOf(preamp)->currentValue().toInt(), 32);
    act(preamp, QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(valueOf(preamp)->currentValue().toInt(), 30);
    EXPECT_EQ(host.eqValues[0], 33);

    // The scroll bar scrolls the list; its value counts rows from the top.
    QAccessibleInterface* bar = find(list, Role::ScrollBar, "Playlist");
    const PlaylistView* view = qobject_cast<PlaylistNormalView*>(plugin->playlistWindow()->contentView())->playlistView;
    // The largest offset that still fills the view: with the list scrolled that far, entry 12 is
    // the bottom row and entry 1 has gone off the top.
    const int last = 12 - view->visibleRows();
    EXPECT_EQ(valueOf(bar)->maximumValue().toInt(), last);
    valueOf(bar)->setCurrentValue(last);
    EXPECT_EQ(view->displayOffset(), last);
    EXPECT_FALSE(find(list, Role::ListItem, "12. Artist - Song 11")->state().offscreen);
    EXPECT_TRUE(find(list, Role::ListItem, "1. Artist - Song 0")->state().offscreen);

    // The shade button shades; the shaded form's unshade button unshades.
    act(find(eq, Role::PushButton, "Shade"), press);
    settle();
    EXPECT_TRUE(plugin->equalizerWindow()->isShaded());
    // The shaded form has its own controls, so the button is looked up again from the window.
    // Interfaces found before the change, such as the preamp's, are not used from here on.
    act(find(accessible(plugin->equalizerWindow()), Role::PushButton, "Unshade"), press);
    settle();
    EXPECT_FALSE(plugin->equalizerWindow()->isShaded());
    act(find(accessible(plugin->equalizerWindow()), Role::PushButton, "Close"), press);
    EXPECT_FALSE(plugin->equalizerWindow()->isShownOnScreen());
}

TEST_F(SkinnedWindowsAccessibilityTest, TheRowTheKeysMoveToIsTheListsFocusedItem)
{
    Window* window = plugin->playlistWindow();
    PlaylistView* view = qobject_cast<PlaylistNormalView*>(window->contentView())->playlistView;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    view->setFocus();
    settle();
    // An offscreen or headless platform may refuse to activate a window. The keys would then have
    // nowhere to go, so the test is skipped and does not fail.
    if (!view->hasFocus())
        GTEST_SKIP() << "the platform gives no window the keyboard";
    QAccessibleInterface* list = find(accessible(window), Role::List, "Playlist");
    ASSERT_NE(list, nullptr);
    // A selected row is not a focused one: entry 3 is selected already, yet until a key is pressed
    // there is no current row to report.
    EXPECT_EQ(list->focusChild(), nullptr);
    // Entry 3 is selected: Down selects entry 4 and makes it the current row.
    QTest::keyClick(view, Qt::Key_Down);
    settle();
    // Rows count from 0, so 3 is entry 4. This is asserted first, as the checks after it take that
    // row to be the current one.
    ASSERT_EQ(view->currentRow(), 3);
    EXPECT_EQ(list->focusChild(), list->child(3));
    EXPECT_TRUE(list->child(3)->state().focused);
    EXPECT_TRUE(list->child(3)->state().selected);
    EXPECT_FALSE(list->child(2)->state().focused);
    EXPECT_FALSE(list->child(2)->state().selected);
    QTest::keyClick(view, Qt::Key_Up);
    settle();
    EXPECT_EQ(list->focusChild(), list->child(2));
    // Without the keyboard no row is focused.
    view->clearFocus();
    // Focus needs both a current row and the keyboard in the view, so row 2 stops being focused as
    // soon as the view loses the keyboard.
    EXPECT_EQ(list->focusChild(), nullptr);
    EXPECT_FALSE(list->child(2)->state().focused);
}

TEST_F(SkinnedWindowsAccessibilityTest, AtDoubleSizeTheControlsLieWhereTheyShowTwiceAsLarge)
{
    Window* window = plugin->mainWindow();
    // Measures four controls of different kinds relative to the window's top left, so that the
    // result does not depend on where the window stands on the screen. The root is fetched at each
    // call, because the second call comes after the change of size.
    const auto places = [&] {
        QAccessibleInterface* root = accessible(window);
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        std::vector<QRect> rects;
        for (const Control& c : std::vector<Control>{{Role::PushButton, "Play"},
                                                     {Role::Slider, "Volume"},
                                                     {Role::CheckBox, "Double Size"},
                                                     {Role::StaticText, "128 kbps"}}) {
            QAccessibleInterface* found = find(root, c.role, c.name);
            // EXPECT is used because ASSERT cannot return from a lambda that gives back a value. A
            // missing control adds an empty rectangle, which keeps the indices of the two lists in
            // step.
            EXPECT_NE(found, nullptr) << c.name.toStdString();
            rects.push_back(found ? found->rect().translated(-origin) : QRect());
        }
        return rects;
    };
    const std::vector<QRect> single = places();
    EXPECT_EQ(single[0], QRect(39, 88, 23, 18));
    act(find(accessible(window), Role::CheckBox, "Double Size"), QAccessibleActionInterface::toggleAction());
    settle();
    ASSERT_TRUE(host.doubleSize);
    ASSERT_EQ(window->scale(), 2);
    EXPECT_TRUE(find(accessible(window), Role::CheckBox, "Double Size")->state().checked);
    // Play, for one, goes from (39, 88) at 23 by 18 to (78, 176) at 46 by 36. Position and size
    // are doubled separately because QRect's right edge is left + width - 1: doubling the edge 61
    // would give 122, where the larger button ends at 123.
    const std::vector<QRect> doubled = places();
    for (std::size_t i = 0; i < single.size(); ++i)
        EXPECT_EQ(doubled[i], QRect(single[i].topLeft() * 2, single[i].size() * 2)) << i;
}

} // namespace
} // namespace kavio::test
