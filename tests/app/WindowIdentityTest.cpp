// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real X server (Xvfb): every window it maps names
// the program the way the desktop entry does (WM_CLASS kavio/Kavio, the
// entry's StartupWMClass), carries the application icon at 16 to 256
// pixels (_NET_WM_ICON), and the desktop's startup notification ends once
// the main window is up.
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"
#include "support/XProperties.h"
#include "support/XServer.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kavio::test {
namespace {

struct MappedWindow {
    xcb_window_t id;
    std::string wmClass;
    std::set<int> iconSizes; // square sizes in _NET_WM_ICON
};

// Asks the X server for the root's direct children and keeps those a user would see. An empty
// result can also mean that the tree query failed, so callers wait for a number of windows rather
// than trust one answer.
std::vector<MappedWindow> mappedWindows(xcb_connection_t* c, xcb_window_t root)
{
    std::vector<MappedWindow> found;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree)
        return found;
    const xcb_atom_t netWmIcon = internAtom(c, "_NET_WM_ICON");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
        // A window can vanish between the tree query and this one, which leaves no reply.
        // Override-redirect windows, such as menus and tooltips, are not managed by a window
        // manager and are left out with the unmapped ones.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect)
            continue;
        MappedWindow window{children[i], windowProperty(c, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING), {}};
        const std::string icon = windowProperty(c, children[i], netWmIcon, XCB_ATOM_CARDINAL);
        // width, height, then width * height pixels, one 32-bit value each.
        std::vector<uint32_t> values(icon.size() / 4);
        std::memcpy(values.data(), icon.data(), values.size() * 4);
        for (std::size_t at = 0; at + 2 <= values.size();) {
            // The sizes are widened to 64 bits so that their product can't wrap at 32 bits and
            // send the walk to a wrong place.
            const uint64_t w = values[at], h = values[at + 1];
            if (w == h)
                window.iconSizes.insert(static_cast<int>(w));
            // Steps over the two size values and the pixels: a 16 x 16 icon at 0 puts the next one
            // at 2 + 256 = 258. Even a 0 x 0 entry moves on by 2, so the loop ends.
            at += 2 + static_cast<std::size_t>(w * h);
        }
        found.push_back(window);
    }
    return found;
}

// The startup-notification messages broadcast on the root window
// (_NET_STARTUP_INFO_BEGIN / _NET_STARTUP_INFO, 20 bytes each, ending at
// a NUL), joined into texts.
class StartupListener {
public:
    explicit StartupListener(xcb_connection_t* c, xcb_window_t root)
        : c_(c)
        , begin_(internAtom(c, "_NET_STARTUP_INFO_BEGIN"))
        , more_(internAtom(c, "_NET_STARTUP_INFO"))
    {
        // Startup messages are sent to the root window with the property-change mask, so a client
        // that selects this mask there receives them.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        // xcb buffers requests. Without the flush the selection might reach the server after the
        // program's first messages, and those would be missed.
        xcb_flush(c);
    }
    void poll()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // The top bit marks an event that another client sent, as these messages are, and has
            // to be masked off before the type is compared.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == begin_)
                    current_.clear();
                if (message->type == begin_ || message->type == more_) {
                    const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                    // A text of 45 bytes comes as parts of 20, 20 and 5. One of exactly 40 bytes
                    // needs a third part that starts with the NUL: its length is 0, which is below
                    // 20 and so ends the text.
                    const std::size_t length = strnlen(bytes, 20);
                    current_.append(bytes, length);
                    if (length < 20)
                        messages.push_back(current_);
                }
            }
            // xcb hands each event over as allocated memory that the caller frees.
            std::free(event);
        }
    }
    std::vector<std::string> messages;

private:
    xcb_connection_t* c_;
    xcb_atom_t begin_;
    xcb_atom_t more_;
    std::string current_;
};

TEST(WindowIdentity, EveryWindowNamesTheProgramAndCarriesItsIconAndTheStartupEnds)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    XServer server(QStringLiteral("1280x1024x24"));
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Listening starts before the program does, as messages sent earlier would not be delivered
    // afterwards.
    StartupListener startup(c, root);

    const std::filesystem::path home = makeTempDir("identity");
    for (const char* dir : {"data", "config", "cache", "runtime"})
        std::filesystem::create_directories(home / dir);
    // The runtime folder must belong to its user alone, with mode 0700. The replace option sets
    // exactly that, whatever the umask left.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    QProcess kavio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    env.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((home / "runtime").string()));
    env.insert("DISPLAY", QString::fromStdString(server.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KAVIO_AUDIO_DEVICE", "none");
    env.insert("KAVIO_LOG", "stderr");
    env.insert("DBUS_SESSION_BUS_ADDRESS", PrivateBus::instance().address);
    // As a desktop's launcher starts it.
    env.insert("DESKTOP_STARTUP_ID", "kavio-test-launch_TIME1234");
    kavio.setProcessEnvironment(env);
    kavio.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    kavio.start(QString::fromStdString((binaryDir() / "bin" / "kavio").string()), QStringList{});
    ASSERT_TRUE(kavio.waitForStarted());

    // The skinned windows come up (main, equalizer, playlist at least).
    std::vector<MappedWindow> windows;
    const QDeadlineTimer deadline(60000);
    bool removed = false;
    while (!deadline.hasExpired()) {
        // Each pass takes in the messages that have arrived and then looks at the windows afresh,
        // since windows, icons and the remove message come in no fixed order.
        startup.poll();
        for (const std::string& m : startup.messages)
            removed = removed || m.rfind("remove:", 0) == 0;
        windows = mappedWindows(c, root);
        // The large icon sizes follow the first frame.
        const bool iconsComplete = std::all_of(windows.begin(), windows.end(),
                                               [](const MappedWindow& w) { return w.iconSizes.count(256) > 0; });
        // The icon check is true for an empty list too, so the window count has to be tested with
        // it.
        if (windows.size() >= 3 && removed && iconsComplete)
            break;
        QThread::msleep(100);
    }
    ASSERT_GE(windows.size(), 3u) << "the windows didn't come up";
    for (const MappedWindow& w : windows) {
        SCOPED_TRACE(w.id);
        // WM_CLASS holds two texts, each ended by a NUL: 6 + 6 = 12 bytes. The length is given
        // because a string made from the literal alone would stop at the first NUL.
        EXPECT_EQ(w.wmClass, std::string("kavio\0Kavio\0", 12));
        for (int size : {16, 32, 48, 256})
            EXPECT_TRUE(w.iconSizes.count(size)) << "no " << size << " px icon";
    }
    // The launcher's busy cursor ends: the program said its start is done.
    bool removedOurs = false;
    // The loop above was content with a remove message of any launch. Here it must carry the ID
    // that this process was started with.
    for (const std::string& m : startup.messages)
        removedOurs = removedOurs ||
                      (m.find("remove:") == 0 && m.find("ID=kavio-test-launch_TIME1234") != std::string::npos);
    EXPECT_TRUE(removedOurs) << "no startup-notification remove message";

    ::kill(static_cast<pid_t>(kavio.processId()), SIGTERM);
    EXPECT_TRUE(kavio.waitForFinished(60000));
    EXPECT_EQ(kavio.exitCode(), 0);
    xcb_disconnect(c);
}

} // namespace
} // namespace kavio::test
