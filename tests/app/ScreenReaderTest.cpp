// SPDX-License-Identifier: GPL-3.0-or-later
// The real player under an X server with accessibility on, read the way a
// screen reader reads it: over AT-SPI on a private accessibility bus, by a
// pyatspi session (screen_reader_session.py) that walks the tree, presses
// and sets controls and listens to the events. Runs as its own CTest entry
// under Xvfb (kavio_app_screen_reader); without a display, the bus launcher
// or pyatspi it is skipped with the reason.
#include "fixtures/audio/AudioFixtures.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavio::test {
namespace {

using nlohmann::json;

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
// Debian's own interpreter: the one python3-pyatspi installs for.
const QString kPython = QStringLiteral("/usr/bin/python3");

// A process of the test, ended (and reaped) when it goes.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        process.waitForStarted(10000);
    }
    ~Child()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
};

// The accessibility bus of the private session bus, as at-spi2-core starts
// it for a desktop session; its address once it answers.
std::optional<QString> accessibilityBusAddress()
{
    const QString name = QStringLiteral("a11y-test");
    std::optional<QString> address;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(PrivateBus::instance().address, name);
        const QDBusMessage getAddress = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress"));
        const QDeadlineTimer deadline(20000);
        while (!address && !deadline.hasExpired()) {
            const QDBusReply<QString> reply = bus.call(getAddress);
            if (reply.isValid() && !reply.value().isEmpty())
                address = reply.value();
            else
                QThread::msleep(100);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return address;
}

// The screen reader's session: one JSON command out, one JSON answer in.
class ReaderSession {
public:
    explicit ReaderSession(const QProcessEnvironment& env)
        : child_(kPython, {QString::fromStdString((sourceDir() / "tests/app/screen_reader_session.py").string())}, env)
    {
    }
    json ask(const json& command)
    {
        QProcess& p = child_.process;
        p.write(QByteArray::fromStdString(command.dump() + "\n"));
        const QDeadlineTimer deadline(90000);
        while (!p.canReadLine()) {
            if (p.state() == QProcess::NotRunning || deadline.hasExpired())
                return json{{"ok", false}, {"error", "the session ended: " + p.readAllStandardError().toStdString()}};
            p.waitForReadyRead(100);
        }
        return json::parse(p.readLine().toStdString());
    }

private:
    Child child_;
};

// A node of the tree as the session reads it.
bool showing(const json& node)
{
    const auto& states = node["states"];
    return std::find(states.begin(), states.end(), "showing") != states.end();
}
bool hasState(const json& node, const char* state)
{
    const auto& states = node["states"];
    return std::find(states.begin(), states.end(), state) != states.end();
}
void walk(const json& node, const std::function<void(const json&)>& visit)
{
    for (const json& child : node["children"]) {
        visit(child);
        walk(child, visit);
    }
}
// The showing node of that role and name below `root`, with its path.
struct Found {
    const json* node = nullptr;
    json path = json::array();
};
Found find(const json& root, const std::string& role, const std::string& name, const json& path = json::array())
{
    for (const json& child : root["children"]) {
        json here = path;
        here.push_back({child["role"], child["name"]});
        if (child["role"] == role && child["name"] == name && showing(child))
            return {&child, here};
        if (Found deeper = find(child, role, name, here); deeper.node)
            return deeper;
    }
    return {};
}

const std::vector<std::string> kOtherWindows{"Kavio Playlist", "Kavio Equalizer", "Kavio Album Art",
                                             "Kavio Media Library"};

// The main window's frame: named by what plays ("<entry> - Kavio") or "Kavio".
Found mainFrame(const json& app)
{
    for (const json& frame : app["children"]) {
        const std::string name = frame["name"];
        if (frame["role"] == "frame" && (name == "Kavio" || name.ends_with(" - Kavio")))
            return {&frame, json::array({json::array({frame["role"], frame["name"]})})};
    }
    return {};
}

// The window titled `title` (an empty node when there is none).
const json& frameNamed(const json& app, const std::string& title)
{
    static const json none = json::object({{"children", json::array()}});
    for (const json& f : app["children"])
        if (f["role"] == "frame" && f["name"] == title)
            return f;
    return none;
}

// The playlist's list, with its path.
Found playlistList(const json& app)
{
    return find(frameNamed(app, "Kavio Playlist"), "list", "Playlist",
                json::array({json::array({"frame", "Kavio Playlist"})}));
}

// The names of the list's rows.
std::vector<std::string> rowNames(const json& app)
{
    std::vector<std::string> names;
    if (const Found list = playlistList(app); list.node)
        for (const json& row : (*list.node)["children"])
            names.push_back(row["name"]);
    return names;
}

// The rows as the queue of three reads them: the untagged tone by its file
// name, the tagged fixtures by artist and title; each with its length.
const std::vector<std::string> kRows{"1. long tone 5:00", "2. Artist - Tïtle ✓ 日本 0:01",
                                     "3. Artist - Tïtle ✓ 日本 0:01"};

// An X client of the test's display (xdotool): exit status and output.
std::pair<int, std::string> xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(20000))
        return {-1, {}};
    return {p.exitCode(), p.readAllStandardOutput().trimmed().toStdString()};
}

class ScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the CTest entry kavio_app_screen_reader runs it under Xvfb)";
        if (!QFile::exists(kBusLauncher))
            GTEST_SKIP() << "no accessibility bus: " << kBusLauncher.toStdString() << " (at-spi2-core) is missing";
        if (!PrivateBus::instance().ok())
            GTEST_SKIP() << "no private session bus (dbus-daemon)";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), PrivateBus::instance().address);
        launcher_.emplace(kBusLauncher, QStringList{QStringLiteral("--launch-immediately")}, env);
        if (!accessibilityBusAddress())
            GTEST_SKIP() << "the accessibility bus did not start: "
                         << launcher_->process.readAllStandardError().toStdString();

        home_ = makeTempDir("reader");
        std::filesystem::create_directories(home_ / "config" / "Kavio");
        std::ofstream(home_ / "config" / "Kavio" / "Kavio.conf") << "[General]\nappIsRunnedEarly=true\n";
        const std::filesystem::path music = home_ / "music";
        std::filesystem::create_directories(music);
        // A long untagged track that plays through the test, then two of
        // the tagged fixtures ("Artist" - "Tïtle ✓ 日本").
        std::filesystem::copy_file(AudioFixtures::tone("flac", 300.0), music / "long tone.flac");
        files_ = {music / "long tone.flac", AudioFixtures::copy("tagged.ogg", music),
                  AudioFixtures::copy("tagged-v24.mp3", music)};

        QProcessEnvironment app = env;
        const auto dir = [this](const char* name) {
            std::filesystem::create_directories(home_ / name);
            return QString::fromStdString((home_ / name).string());
        };
        app.insert(QStringLiteral("HOME"), QString::fromStdString(home_.string()));
        app.insert(QStringLiteral("XDG_DATA_HOME"), dir("data"));
        app.insert(QStringLiteral("XDG_CONFIG_HOME"), dir("config"));
        app.insert(QStringLiteral("XDG_CACHE_HOME"), dir("cache"));
        app.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir("runtime"));
        std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        app.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        app.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        app.insert(QStringLiteral("KAVIO_AUDIO_DEVICE"), QStringLiteral("none"));
        QStringList arguments;
        for (const auto& f : files_)
            arguments << QString::fromStdString(f.string());

        // The reader listens before the player starts: every event the
        // player sends reaches it, whatever the machine's load.
        session_.emplace(env);
        const json listening = session_->ask({{"cmd", "listen"}});
        if (listening.value("error", "").starts_with("no pyatspi"))
            GTEST_SKIP() << listening["error"].get<std::string>();
        ASSERT_TRUE(listening["ok"]) << listening.dump();
        player_.emplace(QString::fromStdString((binaryDir() / "bin" / "kavio").string()), arguments, app);
        const json ready = session_->ask({{"cmd", "wait"}, {"app", "Kavio"}, {"seconds", 60}});
        ASSERT_TRUE(ready["ok"]) << ready.dump();
    }

    json tree()
    {
        const json answer = session_->ask({{"cmd", "tree"}});
        EXPECT_TRUE(answer["ok"]) << answer.dump();
        return answer.value("tree", json::object({{"children", json::array()}}));
    }
    // The tree once `ready` holds for it (or the last one read after 30 s).
    json treeWhen(const std::function<bool(const json&)>& ready)
    {
        const QDeadlineTimer deadline(30000);
        json t = tree();
        while (!ready(t) && !deadline.hasExpired()) {
            QThread::msleep(200);
            t = tree();
        }
        return t;
    }
    json act(const json& path, const char* action)
    {
        return session_->ask({{"cmd", "do"}, {"path", path}, {"action", action}});
    }
    // The same on the node `locate` finds in the tree as it is now: a path
    // runs through the main window's title, which changes whenever another
    // entry plays (the short tracks end on their own), so a path read
    // before may name a window that is no longer there.
    json actOnCurrent(const std::function<json(const json&)>& locate, const char* action)
    {
        const QDeadlineTimer deadline(30000);
        json answer;
        for (;;) {
            const json path = locate(tree());
            if (!path.is_null()) {
                answer = act(path, action);
                if (answer["ok"] || !answer.value("error", "").starts_with("no node at"))
                    return answer;
            }
            if (deadline.hasExpired())
                return answer.is_null() ? json{{"ok", false}, {"error", "no such node"}} : answer;
            QThread::msleep(200);
        }
    }
    // The event, as soon as it comes; the limit only ends a test whose
    // event never comes (a loaded machine may take many seconds to start
    // a track).
    json await(const char* type, const std::string& name)
    {
        return session_->ask({{"cmd", "await"}, {"type", type}, {"name", name}, {"seconds", 80}});
    }
    // The path of a showing node below the main frame.
    json inMain(const json& t, const std::string& role, const std::string& name)
    {
        const Found frame = mainFrame(t);
        if (!frame.node)
            return json();
        const Found found = find(*frame.node, role, name, frame.path);
        return found.node ? found.path : json();
    }

    std::filesystem::path home_;
    std::vector<std::filesystem::path> files_;
    std::optional<Child> launcher_;
    std::optional<Child> player_;
    std::optional<ReaderSession> session_;
};

TEST_F(ScreenReaderTest, TheSkinnedWindowsReadAsWindowsOfNamedControlsThatWork)
{
    // ---- the tree, once the first track plays and the tags are read
    json t = treeWhen([](const json& app) {
        const Found main = mainFrame(app);
        return main.node && (*main.node)["name"] != "Kavio" && find(*main.node, "label", "Playing").node &&
               rowNames(app) == kRows;
    });
    const Found main = mainFrame(t);
    ASSERT_NE(main.node, nullptr) << t.dump(1);
    EXPECT_TRUE((*main.node)["name"].get<std::string>().ends_with(" - Kavio")) << (*main.node)["name"];
    std::vector<const json*> skinned{main.node};
    for (const std::string& title : kOtherWindows) {
        const auto frame = std::find_if(t["children"].begin(), t["children"].end(),
                                        [&](const json& f) { return f["role"] == "frame" && f["name"] == title; });
        ASSERT_NE(frame, t["children"].end()) << title;
        if (title != "Kavio Media Library") // its content is the library's own widgets
            skinned.push_back(&*frame);
    }
    // Every control a reader can reach in the skinned windows has a name and
    // a role of its own: the only unnamed nodes are the content views and
    // the clutter bar, which hold named controls.
    for (const json* frame : skinned) {
        walk(*frame, [&](const json& n) {
            if (!showing(n))
                return;
            const bool container = (n["role"] == "filler" || n["role"] == "tool bar") && !n["children"].empty();
            EXPECT_TRUE(container || !n["name"].get<std::string>().empty())
                << (*frame)["name"] << ": an unnamed " << n["role"];
        });
    }

    const json& m = *main.node;
    for (const char* button :
         {"Previous", "Play", "Pause", "Stop", "Next", "Eject", "Menu", "Minimize", "Shade", "Close"})
        EXPECT_NE(find(m, "push button", button).node, nullptr) << button;
    for (const char* toggle : {"Shuffle", "Repeat", "Equalizer", "Playlist Editor", "Always on Top", "Double Size"})
        EXPECT_NE(find(m, "check box", toggle).node, nullptr) << toggle;
    const Found volume = find(m, "slider", "Volume");
    ASSERT_NE(volume.node, nullptr);
    EXPECT_EQ((*volume.node)["value"][1], 0);
    EXPECT_EQ((*volume.node)["value"][2], 100);
    const Found balance = find(m, "slider", "Balance");
    ASSERT_NE(balance.node, nullptr);
    EXPECT_EQ((*balance.node)["value"], json::array({0, -100, 100}));
    const Found position = find(m, "slider", "Position");
    ASSERT_NE(position.node, nullptr);
    EXPECT_EQ((*position.node)["value"][2], 300);
    // The displays by their texts: the time, the stream facts, the title.
    std::vector<std::string> labels;
    walk(m, [&](const json& n) {
        if (n["role"] == "label" && showing(n))
            labels.push_back(n["name"]);
    });
    const auto hasLabel = [&](const char* pattern) {
        const QRegularExpression re(QString::fromUtf8(pattern));
        return std::any_of(labels.begin(), labels.end(),
                           [&](const std::string& l) { return re.match(QString::fromStdString(l)).hasMatch(); });
    };
    EXPECT_TRUE(hasLabel("^[0-9]+:[0-9]{2}$")) << json(labels);
    EXPECT_TRUE(hasLabel("^[0-9]+ kbps$")) << json(labels);
    EXPECT_TRUE(hasLabel("^44 kHz$")) << json(labels);
    EXPECT_TRUE(hasLabel("^Stereo$")) << json(labels);
    EXPECT_TRUE(hasLabel("^1\\. .*long tone.* \\(5:00\\)$")) << json(labels);

    const Found list = playlistList(t);
    ASSERT_NE(list.node, nullptr);
    EXPECT_EQ(rowNames(t), kRows);
    for (const json& row : (*list.node)["children"]) {
        EXPECT_EQ(row["role"], "list item") << row["name"];
        EXPECT_TRUE(hasState(row, "selectable") && hasState(row, "focusable")) << row.dump();
    }
    for (const char* item : {"Add Files…", "Remove Selected", "Select All", "Sort List…", "Save Playlist…"})
        EXPECT_NE(find(frameNamed(t, "Kavio Playlist"), "menu item", item).node, nullptr) << item;
    const json& eq = frameNamed(t, "Kavio Equalizer");
    for (const char* band :
         {"Preamp", "60 Hz", "170 Hz", "310 Hz", "600 Hz", "1 kHz", "3 kHz", "6 kHz", "12 kHz", "14 kHz", "16 kHz"}) {
        const Found slider = find(eq, "slider", band);
        ASSERT_NE(slider.node, nullptr) << band;
        EXPECT_EQ((*slider.node)["value"][2], 63) << band;
    }

    // ---- pressing and setting, and hearing what changed
    ASSERT_TRUE(act(inMain(t, "check box", "Shuffle"), "Toggle")["ok"]);
    EXPECT_TRUE(await("object:state-changed:checked", "Shuffle")["ok"]);
    t = tree();
    EXPECT_TRUE(hasState(*find(*mainFrame(t).node, "check box", "Shuffle").node, "checked"));

    ASSERT_TRUE(session_->ask({{"cmd", "set"}, {"path", inMain(t, "slider", "Volume")}, {"value", 30}})["ok"]);
    EXPECT_TRUE(await("object:property-change:accessible-value", "Volume")["ok"]);
    t = tree();
    EXPECT_EQ((*find(*mainFrame(t).node, "slider", "Volume").node)["value"][0], 30);

    ASSERT_TRUE(act(inMain(t, "push button", "Pause"), "Press")["ok"]);
    EXPECT_TRUE(await("object:property-change:accessible-name", "Paused")["ok"]);
    ASSERT_TRUE(act(inMain(t, "push button", "Play"), "Press")["ok"]);
    EXPECT_TRUE(await("object:property-change:accessible-name", "Playing")["ok"]);

    // An entry pressed plays: the main window takes its title.
    json row = list.path;
    row.push_back({"list item", "2. Artist - Tïtle ✓ 日本 0:01"});
    ASSERT_TRUE(act(row, "Press")["ok"]);
    EXPECT_TRUE(await("object:property-change:accessible-name", "Artist - Tïtle ✓ 日本 - Kavio")["ok"]);

    // ---- the shaded form, and double size
    const auto inMainNow = [this](const char* role, const char* name) {
        return [this, role, name](const json& app) { return inMain(app, role, name); };
    };
    ASSERT_TRUE(actOnCurrent(inMainNow("push button", "Shade"), "Press")["ok"]);
    t = treeWhen([&](const json& app) { return !inMain(app, "push button", "Unshade").is_null(); });
    EXPECT_FALSE(inMain(t, "push button", "Unshade").is_null());
    EXPECT_FALSE(inMain(t, "push button", "Play").is_null());
    EXPECT_TRUE(inMain(t, "slider", "Volume").is_null());
    ASSERT_TRUE(actOnCurrent(inMainNow("push button", "Unshade"), "Press")["ok"]);
    t = treeWhen([&](const json& app) { return !inMain(app, "slider", "Volume").is_null(); });

    const auto playExtents = [&](const json& app) {
        const Found frame = mainFrame(app);
        const Found play = frame.node ? find(*frame.node, "push button", "Play") : Found{};
        return play.node ? (*play.node)["extents"] : json();
    };
    const json single = playExtents(t);
    ASSERT_TRUE(single.is_array()) << t.dump(1);
    EXPECT_EQ(single[2], 23);
    EXPECT_EQ(single[3], 18);
    ASSERT_FALSE(inMain(t, "tool bar", "").is_null());
    const auto doubleSize = [this](const json& app) {
        json path = inMain(app, "tool bar", "");
        if (!path.is_null())
            path.push_back({"check box", "Double Size"});
        return path;
    };
    ASSERT_TRUE(actOnCurrent(doubleSize, "Toggle")["ok"]);
    t = treeWhen([&](const json& app) { return playExtents(app).is_array() && playExtents(app)[2] == 46; });
    EXPECT_EQ(playExtents(t)[2], 46);
    EXPECT_EQ(playExtents(t)[3], 36);
    EXPECT_TRUE(hasState(*find(*mainFrame(t).node, "check box", "Double Size").node, "checked"));
}

TEST_F(ScreenReaderTest, TheKeysReachEachPlaylistRowAndTheReaderReadsItsText)
{
    if (xdotool({QStringLiteral("version")}).first != 0)
        GTEST_SKIP() << "no xdotool to give a window the keyboard and press keys";
    const json t = treeWhen([](const json& app) { return rowNames(app) == kRows && mainFrame(app).node; });
    ASSERT_EQ(rowNames(t), kRows);
    const std::string mainTitle = (*mainFrame(t).node)["name"];
    const auto windowId = [](const std::string& title) {
        return QString::fromStdString(
            xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                     QStringLiteral("^%1$").arg(QRegularExpression::escape(QString::fromStdString(title)))})
                .second);
    };
    const QString playlist = windowId("Kavio Playlist");
    const QString main = windowId(mainTitle);
    ASSERT_FALSE(playlist.isEmpty() || playlist.contains(u'\n')) << playlist.toStdString();
    ASSERT_FALSE(main.isEmpty() || main.contains(u'\n')) << main.toStdString();
    const auto focusWindow = [](const QString& id) {
        // What a window manager does when the desktop's keys pick the window.
        ASSERT_EQ(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}).first, 0);
    };
    const auto press = [](const char* key) {
        ASSERT_EQ(xdotool({QStringLiteral("key"), QString::fromLatin1(key)}).first, 0);
    };
    const auto focused = [](const json& app) {
        std::vector<std::string> names;
        walk(frameNamed(app, "Kavio Playlist"), [&](const json& n) {
            if (hasState(n, "focused"))
                names.push_back(n["name"]);
        });
        return names;
    };

    // Every entry selected from the menu, then the playlist's window made
    // active: the list has the keys, on the first selected row.
    const Found selectAll = find(frameNamed(t, "Kavio Playlist"), "menu item", "Select All",
                                 json::array({json::array({"frame", "Kavio Playlist"})}));
    ASSERT_NE(selectAll.node, nullptr);
    ASSERT_TRUE(act(selectAll.path, "Press")["ok"]);
    const auto selected = [](const json& app) {
        std::vector<std::string> names;
        if (const Found list = playlistList(app); list.node)
            for (const json& row : (*list.node)["children"])
                if (hasState(row, "selected"))
                    names.push_back(row["name"]);
        return names;
    };
    EXPECT_EQ(selected(treeWhen([&](const json& app) { return selected(app) == kRows; })), kRows);
    focusWindow(playlist);
    EXPECT_TRUE(await("focus:", "Playlist")["ok"]);
    EXPECT_TRUE(await("focus:", kRows[0])["ok"]);
    EXPECT_TRUE(hasState(frameNamed(tree(), "Kavio Playlist"), "active"));
    // Each row the arrows move to is the one the reader hears, by its text,
    // and the only row focused and selected.
    const struct {
        const char* key;
        int row;
    } moves[] = {{"Down", 2}, {"Up", 1}, {"Up", 0}, {"Up", 0}, {"Down", 1}};
    for (const auto& move : moves) {
        press(move.key);
        const std::string& name = kRows[move.row];
        EXPECT_TRUE(await("focus:", name)["ok"]) << move.key << " to " << name;
        const json now = treeWhen([&](const json& app) {
            return focused(app) == std::vector{std::string("Playlist"), name};
        });
        EXPECT_EQ(focused(now), (std::vector<std::string>{"Playlist", name}));
        EXPECT_EQ(selected(now), std::vector{name});
    }

    // A click on the window's title bar leaves the keys with the list: the
    // reader hears no other node take them, and the arrows go on.
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), playlist, QStringLiteral("100"),
                       QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1")})
                  .first,
              0);
    press("Down");
    EXPECT_TRUE(await("focus:", kRows[2])["ok"]);
    const json heard = session_->ask({{"cmd", "heard"}, {"seconds", 0.5}});
    ASSERT_TRUE(heard["ok"]) << heard.dump();
    for (const json& event : heard["events"])
        EXPECT_FALSE(event["type"] == "focus:") << event.dump();

    // Back from another window, the reader hears the list and then the row
    // the keys are on.
    focusWindow(main);
    EXPECT_FALSE(hasState(frameNamed(tree(), "Kavio Playlist"), "active"));
    session_->ask({{"cmd", "heard"}, {"seconds", 0.5}});
    focusWindow(playlist);
    EXPECT_TRUE(await("focus:", "Playlist")["ok"]);
    EXPECT_TRUE(await("focus:", kRows[2])["ok"]);

    // Return plays the row the reader last heard: the main window takes its title.
    press("Up");
    EXPECT_TRUE(await("focus:", kRows[1])["ok"]);
    press("Return");
    EXPECT_TRUE(await("object:property-change:accessible-name", "Artist - Tïtle ✓ 日本 - Kavio")["ok"]);
}

} // namespace
} // namespace kavio::test
