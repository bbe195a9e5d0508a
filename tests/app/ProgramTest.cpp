// SPDX-License-Identifier: GPL-3.0-or-later
// The real kavio program as a subprocess, in a home of its own, on the
// no-sound device and a private session bus: the first launch plays the
// demo track, a later one restores the queue, and SIGTERM (what logging out
// sends) saves the queue, the settings and the presets.
#include "KavioVersion.h"
#include "medialibrary/MLDatabase.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "HostTestKit.h"
#include "ProgramRun.h"

namespace kavio::test {
namespace {

// A short run of the program to its end: exit code, stdout and stderr.
struct ShortRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ShortRun runToEnd(const std::filesystem::path& home, const QStringList& arguments, bool withDisplay,
                  const std::filesystem::path& workingFolder = {},
                  const std::function<void(QProcessEnvironment&)>& adjust = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((home / "data").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((home / "runtime").string()));
    env.insert(QStringLiteral("KAVIO_AUDIO_DEVICE"), QStringLiteral("none"));
    env.insert(QStringLiteral("KAVIO_LOG"), QStringLiteral("stderr"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), PrivateBus::instance().address);
    if (withDisplay) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // An X11 program without a display: anything that made the
        // application object would end with an error here.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    if (adjust)
        adjust(env);
    process.setProcessEnvironment(env);
    if (!workingFolder.empty())
        process.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
    process.start(QString::fromStdString((binaryDir() / "bin" / "kavio").string()), arguments);
    ShortRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.exitCode = -2;
    } else {
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString mprisUrl()
{
    const QVariant metadata = mprisProperty(QStringLiteral("Metadata"));
    if (!metadata.canConvert<QDBusArgument>())
        return {};
    return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>()).value(QStringLiteral("xesam:url")).toString();
}

void mprisCall(const QString& interface, const QString& method)
{
    QDBusConnection bus = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("program-test"));
    QDBusInterface player(QStringLiteral("org.mpris.MediaPlayer2.kavio"), QStringLiteral("/org/mpris/MediaPlayer2"),
                          interface, bus);
    player.call(method);
}

TEST(ProgramTest, FirstLaunchPlaysTheDemoNextRestoresTheQueueAndSigtermSavesEverything)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("program");
    const std::filesystem::path app = home / "data" / "Kavio";
    const std::filesystem::path settings = home / "config" / "Kavio";

    {
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForLog("Playback state: playing")) << run.log().toStdString();
        // Nothing saved yet is no error: a first launch logs none for the
        // settings and presets it doesn't find.
        EXPECT_FALSE(run.log().contains("ConfigManager] error:")) << run.log().toStdString();
        EXPECT_FALSE(run.log().contains("Equalizer] error:")) << run.log().toStdString();
        // The desktop's media controls show the demo track playing; its title
        // comes with its tags ("Kavio - Kavio Demo").
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return mprisProperty(QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Playing"); },
            10000));
        EXPECT_TRUE(QTest::qWaitFor([] { return mprisTitle().contains(QStringLiteral("Kavio Demo")); }, 10000))
            << mprisTitle().toStdString();
        EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
    }
    EXPECT_NE(readText(app / "playlist.m3u").find("demo.mp3"), std::string::npos) << "the demo track was queued";
    // The settings go where Linux programs keep them; the queue stays with
    // the data.
    EXPECT_FALSE(std::filesystem::exists(app / "config"));
    auto config = nlohmann::json::parse(readText(settings / "config"));
    EXPECT_EQ(config["common"]["playlistActiveItem"], 0);
    // Every window was on screen when the signal came: a quit closes the
    // windows on its way out, but the records keep them shown for the next
    // launch.
    ASSERT_TRUE(config["values"].is_array() && !config["values"].empty()) << config.dump();
    const auto& windows = config["values"][0]["entities"];
    ASSERT_FALSE(windows.empty()) << config.dump();
    for (const auto& window : windows) {
        bool recordedVisible = false;
        for (const auto& value : window["values"])
            if (value["name"] == "isVisible")
                recordedVisible = value["value"] == "true";
        EXPECT_TRUE(recordedVisible) << window.dump();
    }
    EXPECT_TRUE(std::filesystem::exists(settings / "equalizer"));
    EXPECT_TRUE(
        QSettings(QString::fromStdString((home / "config" / "Kavio" / "Kavio.conf").string()), QSettings::IniFormat)
            .value(QStringLiteral("appIsRunnedEarly"))
            .toBool());

    // The next launch takes the queue and the settings as the files say.
    const std::string first = monoTone(3, 440).string();
    const std::string second = monoTone(3, 660).string();
    writeText(app / "playlist.m3u", "#EXTM3U\n" + first + "\n" + second + "\n");
    config["common"]["playlistActiveItem"] = 1;
    config["sound"]["volume"] = 33;
    // As an earlier version kept it, in the data folder: the launch moves it
    // to the settings folder first.
    std::filesystem::remove(settings / "config");
    writeText(app / "config", config.dump());
    {
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForLog("Launch finished")) << run.log().toStdString();
        // The queue is read back in the background: the desktop's media
        // controls show its active entry once it is in.
        const QString active = QUrl::fromLocalFile(QString::fromStdString(second)).toString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return mprisUrl() == active; }, 30000)) << mprisUrl().toStdString();
        // Quit from the desktop's media controls takes the same way out.
        mprisCall(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"));
        EXPECT_EQ(run.waitForExit(), 0) << run.log().toStdString();
    }
    const std::string m3u = readText(app / "playlist.m3u");
    EXPECT_NE(m3u.find(first), std::string::npos);
    EXPECT_NE(m3u.find(second), std::string::npos);
    EXPECT_EQ(m3u.find("demo.mp3"), std::string::npos) << "the demo comes only once";
    EXPECT_FALSE(std::filesystem::exists(app / "config")) << "moved, not copied";
    config = nlohmann::json::parse(readText(settings / "config"));
    EXPECT_EQ(config["common"]["playlistActiveItem"], 1);
    EXPECT_EQ(config["sound"]["volume"], 33);
}

TEST(ProgramTest, AQuitSavesAndLeavesWhileAnOpenThatCantBeInterruptedStillRuns)
{
    // A decoder add-on whose open never ends by itself (the test add-on's
    // "KSLO" files): the quit saves and leaves without it.
    ASSERT_TRUE(PrivateBus::instance().ok());
    namespace fs = std::filesystem;
    const fs::path home = makeTempDir("slow-open");
    markLaunchedBefore(home);
    // A program of its own, whose private library folder holds the add-on.
    const fs::path prefix = home / "prefix";
    fs::create_directories(prefix / "bin");
    const fs::path modules = prefix / KAVIO_PRIVATE_LIB_SUBDIR;
    fs::create_directories(modules);
    std::error_code linked;
    fs::create_hard_link(binaryDir() / "bin" / "kavio", prefix / "bin" / "kavio", linked);
    if (linked)
        fs::copy_file(binaryDir() / "bin" / "kavio", prefix / "bin" / "kavio");
    fs::create_symlink(binaryDir() / KAVIO_PRIVATE_LIB_SUBDIR / "libkavio-ffmpeg.so", modules / "libkavio-ffmpeg.so");
    fs::create_symlink(KAVIO_APP_TEST_ADDON, modules / "libkavio-audio-kraw.so");
    const fs::path slow = home / "slow.kraw";
    writeText(slow, std::string("KSLO") + std::string(60, '\0'));
    const fs::path entered = slow.string() + ".entered";
    const fs::path returned = slow.string() + ".returned";
    {
        ProgramRun run(home, {QString::fromStdString(slow.string())}, {}, {}, prefix / "bin" / "kavio");
        ASSERT_TRUE(run.waitForLog("Launch finished")) << run.log().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(entered); }, 30000)) << run.log().toStdString();
        EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
        EXPECT_FALSE(fs::exists(returned)) << "the quit waited for the open";
        EXPECT_TRUE(run.log().contains("Quitting without waiting for a stream still being opened"))
            << run.log().toStdString();
    }
    writeText(slow.string() + ".release", "");
    // The folders the run made in the runtime folder went with it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "runtime" / "Kavio")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "runtime" / "Kavio-art")));
    // The state was saved before it left.
    EXPECT_NE(readText(home / "data" / "Kavio" / "playlist.m3u").find("slow.kraw"), std::string::npos);
    EXPECT_TRUE(fs::exists(home / "config" / "Kavio" / "config"));
}

TEST(ProgramTest, ALaterLaunchHandsItsFilesToTheRunningPlayerAndEnds)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("instance");
    // Not a first launch: the running player starts with an empty queue.
    markLaunchedBefore(home);
    const std::filesystem::path tone = monoTone(30, 440);

    ProgramRun first(home);
    ASSERT_TRUE(first.waitForLog("Launch finished")) << first.log().toStdString();
    {
        // A relative name, as a file manager or a shell passes it.
        ProgramRun second(home, {QString::fromStdString(tone.filename().string())}, tone.parent_path());
        EXPECT_EQ(second.waitForExit(), 0) << second.log().toStdString();
        EXPECT_FALSE(second.log().contains("Launch finished")) << "the second one builds no player";
    }
    ASSERT_TRUE(first.waitForLog("Playback state: playing")) << first.log().toStdString();
    EXPECT_EQ(first.endWith(SIGINT), 0) << first.log().toStdString();
    EXPECT_NE(readText(home / "data" / "Kavio" / "playlist.m3u").find(tone.string()), std::string::npos)
        << "the handed-over file, made absolute, is the queue";
}

// Files named as audio whose content no decoder takes: they never reach the
// running player's queue, the launch names them and ends with status 1,
// and what plays among them goes on.
TEST(ProgramTest, ALaterLaunchHandsOverWhatPlaysAndNamesWhatCantBeDecoded)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("undecodable");
    markLaunchedBefore(home);
    const std::filesystem::path first = monoTone(120, 440);
    const std::filesystem::path good = monoTone(120, 550);
    const std::filesystem::path more = AudioFixtures::tone("flac", 3);
    // Bytes that start no format, under an audio file's name, and a text.
    std::string noise(2000, '\0');
    uint32_t x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    writeText(home / "noise.flac", noise);
    writeText(home / "bad.mp3", "These are not the notes you are looking for.\n");
    const auto arg = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
    const auto url = [](const std::filesystem::path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString();
    };
    ProgramRun player(home, {arg(first)});
    ASSERT_TRUE(player.waitForLog("Playback state: playing")) << player.log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mprisUrl() == url(first); }, 10000)) << mprisUrl().toStdString();

    struct Case {
        QStringList arguments;
        std::filesystem::path playing; // afterwards
        std::vector<const char*> err;
        bool nothingTaken = false;
    };
    const std::vector<Case> cases = {
        {{arg(home / "noise.flac")}, first, {"noise.flac: Not audio Kavio can play"}, true},
        {{"-e", arg(home / "bad.mp3")}, first, {"bad.mp3: Not audio Kavio can play"}, true},
        {{arg(home / "noise.flac"), arg(good), arg(home / "bad.mp3")},
         good,
         {"noise.flac: Not audio Kavio can play", "bad.mp3: Not audio Kavio can play"}},
        {{"-e", arg(home / "bad.mp3"), arg(more)}, good, {"bad.mp3: Not audio Kavio can play"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arguments.join(' ').toStdString());
        const ShortRun run = runToEnd(home, k.arguments, true, home);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        for (const char* text : k.err)
            EXPECT_TRUE(run.err.contains(text)) << text << " not in: " << run.err.toStdString();
        EXPECT_EQ(run.err.contains("nothing given can be opened"), k.nothingTaken) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Launch finished")) << "no second player";
        EXPECT_TRUE(QTest::qWaitFor([&] { return mprisUrl() == url(k.playing); }, 10000)) << mprisUrl().toStdString();
    }
    EXPECT_EQ(player.endWith(SIGTERM), 0) << player.log().toStdString();
    const std::string m3u = readText(home / "data" / "Kavio" / "playlist.m3u");
    EXPECT_EQ(m3u.find(first.string()), std::string::npos) << "replaced by the hand-over: " << m3u;
    const size_t goodAt = m3u.find(good.string() + "\n");
    const size_t moreAt = m3u.find(more.string() + "\n");
    EXPECT_TRUE(goodAt != std::string::npos && moreAt != std::string::npos && goodAt < moreAt) << m3u;
    EXPECT_EQ(m3u.find("noise.flac"), std::string::npos) << m3u;
    EXPECT_EQ(m3u.find("bad.mp3"), std::string::npos) << m3u;
}

TEST(ProgramTest, QtsOwnCommandLineOptionsAreNotOpenedAsFiles)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("qt-options");
    // Qt takes these for itself; were they files, the first launch would
    // open them instead of playing the demo track.
    ProgramRun run(home, {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-qwindowtitle"),
                          QStringLiteral("Ghost.mp3")});
    ASSERT_TRUE(run.waitForLog("Launch finished")) << run.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return mprisTitle().contains(QStringLiteral("Kavio Demo")); }, 10000))
        << mprisTitle().toStdString();
    EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
    const std::string m3u = readText(home / "data" / "Kavio" / "playlist.m3u");
    EXPECT_NE(m3u.find("demo.mp3"), std::string::npos) << m3u;
    for (const char* option : {"-platform", "offscreen", "-qwindowtitle", "Ghost.mp3"})
        EXPECT_EQ(m3u.find(option), std::string::npos) << option << " was queued: " << m3u;
}

TEST(ProgramTest, TheCommandLineIsReadBeforeAnyWindowOrHandOver)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("command-line");
    markLaunchedBefore(home);
    const std::filesystem::path tone = monoTone(60, 440);
    // A player runs and plays: none of the launches below may touch it.
    ProgramRun player(home, {QString::fromStdString(tone.string())});
    ASSERT_TRUE(player.waitForLog("Playback state: playing")) << player.log().toStdString();
    const QString playing = QUrl::fromLocalFile(QString::fromStdString(tone.string())).toString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mprisUrl() == playing; }, 10000)) << mprisUrl().toStdString();

    struct Case {
        QStringList arguments;
        int exitCode;
        std::vector<const char*> out; // in stdout
        std::vector<const char*> err; // in stderr
    };
    const std::vector<Case> cases = {
        {{"--help"},
         0,
         {"Usage: kavio", "FILE|URL", "--version", "KAVIO_AUDIO_DEVICE", "KAVIO_LOG", "Kavio/config", "playlist.m3u"},
         {}},
        {{"-h"}, 0, {"Usage: kavio"}, {}},
        {{"--version"}, 0, {"Kavio " KAVIO_VERSION}, {}},
        {{"-v"}, 0, {"Kavio " KAVIO_VERSION}, {}},
        {{"--no-such-option"}, 2, {}, {"no-such-option", "Usage: kavio"}},
        {{"-x", "a.mp3"}, 2, {}, {"Usage: kavio"}},
        {{"missing.mp3"}, 1, {}, {"missing.mp3: No such file or folder"}},
        {{"gopher://host/x"}, 1, {}, {"gopher://host/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // --help and --version need no display; the errors come before one.
        const ShortRun run = runToEnd(home, c.arguments, false, home);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        for (const char* text : c.out)
            EXPECT_TRUE(run.out.contains(text)) << text << " not in: " << run.out.toStdString();
        for (const char* text : c.err)
            EXPECT_TRUE(run.err.contains(text)) << text << " not in: " << run.err.toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.out.isEmpty()) << "the usage of a wrong call goes to stderr";
        }
    }
    // The running player still plays what it played, and got no call.
    EXPECT_EQ(mprisProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(mprisUrl(), playing);
    EXPECT_EQ(player.endWith(SIGTERM), 0) << player.log().toStdString();
    const std::string m3u = readText(home / "data" / "Kavio" / "playlist.m3u");
    EXPECT_NE(m3u.find(tone.string()), std::string::npos) << m3u;
    EXPECT_EQ(m3u.find("missing.mp3"), std::string::npos) << m3u;
    EXPECT_EQ(m3u.find("help"), std::string::npos) << m3u;
}

// An X display number no server holds now (no socket, no lock file).
QString unusedXDisplay()
{
    for (int n = 917; n < 1017; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return QStringLiteral(":%1").arg(n);
    }
    return {};
}

// Without a display the player says what it needs and ends with status 1,
// rather than Qt's abort and its advice to reinstall.
TEST(ProgramTest, WithoutADisplayThePlayerSaysItNeedsOneAndEnds)
{
    const std::filesystem::path home = makeTempDir("no-display");
    markLaunchedBefore(home);
    const QString unused = unusedXDisplay();
    ASSERT_FALSE(unused.isEmpty());
    struct Case {
        const char* name;
        std::function<void(QProcessEnvironment&)> environment;
        QStringList arguments;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"no DISPLAY", [](QProcessEnvironment&) {}, {}, "DISPLAY is not set"},
        {"Qt's default platform",
         [](QProcessEnvironment& env) { env.remove("QT_QPA_PLATFORM"); },
         {},
         "DISPLAY is not set"},
        {"a display no server holds",
         [&](QProcessEnvironment& env) { env.insert("DISPLAY", unused); },
         {},
         "can't be reached"},
        {"the same given as Qt's option", [](QProcessEnvironment&) {}, {"-display", unused}, "can't be reached"},
        {"Wayland asked for",
         [](QProcessEnvironment& env) { env.insert("QT_QPA_PLATFORM", "wayland"); },
         {},
         "WAYLAND_DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShortRun run = runToEnd(home, c.arguments, false, home, c.environment);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("needs an X11 or Wayland display")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.why)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Reinstalling")) << run.err.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "Kavio" / "playlist.m3u"));
}

bool busNameTaken(const QString& name)
{
    QDBusConnection bus = QDBusConnection::connectToBus(PrivateBus::instance().address, QStringLiteral("program-test"));
    return bus.interface()->isServiceRegistered(name).value();
}

// Files the player doesn't open: a text and a MIDI file (no decoder of it).
std::pair<std::filesystem::path, std::filesystem::path> unplayableFiles(const std::filesystem::path& dir)
{
    writeText(dir / "notes.txt", "not music\n");
    writeText(dir / "tune.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14));
    return {dir / "notes.txt", dir / "tune.mid"};
}

TEST(ProgramTest, TheCommandLineControlsTheRunningPlayer)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("control");
    markLaunchedBefore(home);
    const std::filesystem::path a = monoTone(120, 440);
    const std::filesystem::path b = monoTone(120, 550);
    const std::filesystem::path c = monoTone(120, 660);
    const auto [notes, midi] = unplayableFiles(home);
    const auto url = [](const std::filesystem::path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString();
    };
    const auto arg = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
    ProgramRun player(home, {arg(a)});
    ASSERT_TRUE(player.waitForLog("Playback state: playing")) << player.log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mprisUrl() == url(a); }, 10000)) << mprisUrl().toStdString();

    struct Case {
        QStringList arguments;
        int exitCode;
        const char* status; // the player's afterwards
        std::filesystem::path playing;
        std::vector<const char*> err = {};
        bool withDisplay = false; // a plain hand-over makes the application object first
    };
    const std::vector<Case> cases = {
        {{"--pause"}, 0, "Paused", a},
        {{"-p"}, 0, "Playing", a},
        {{"--play-pause"}, 0, "Paused", a},
        {{"-t"}, 0, "Playing", a},
        // Added behind what plays, which goes on.
        {{"-e", arg(b), arg(c)}, 0, "Playing", a},
        {{"--next"}, 0, "Playing", b},
        {{"-r"}, 0, "Playing", a},
        {{"-f", "--next"}, 0, "Playing", c},
        {{"--previous"}, 0, "Playing", b},
        // What it can't play never reaches it: the queue and playback stay.
        {{arg(notes)}, 1, "Playing", b, {"notes.txt: Not a file Kavio plays", "nothing given can be opened"}, true},
        {{"--enqueue", arg(midi), "--stop"}, 1, "Playing", b, {"tune.mid: Not a file Kavio plays"}},
        {{"-e", arg(midi), arg(notes)}, 1, "Playing", b, {"tune.mid: ", "notes.txt: "}},
        {{"--stop"}, 0, "Stopped", b},
        {{"--show"}, 0, "Stopped", b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arguments.join(' ').toStdString());
        // The commands need no display: they never make a player.
        const ShortRun run = runToEnd(home, k.arguments, k.withDisplay, home);
        EXPECT_EQ(run.exitCode, k.exitCode) << run.err.toStdString();
        for (const char* text : k.err)
            EXPECT_TRUE(run.err.contains(text)) << text << " not in: " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Launch finished")) << "no second player";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return mprisProperty(QStringLiteral("PlaybackStatus")).toString() == QLatin1String(k.status) &&
                       mprisUrl() == url(k.playing);
            },
            10000))
            << mprisProperty(QStringLiteral("PlaybackStatus")).toString().toStdString() << " "
            << mprisUrl().toStdString();
    }
    EXPECT_EQ(player.endWith(SIGTERM), 0) << player.log().toStdString();
    const std::string m3u = readText(home / "data" / "Kavio" / "playlist.m3u");
    const size_t at = m3u.find(a.string() + "\n");
    const size_t bt = m3u.find(b.string() + "\n");
    const size_t ct = m3u.find(c.string() + "\n");
    EXPECT_TRUE(at != std::string::npos && bt != std::string::npos && ct != std::string::npos && at < bt && bt < ct)
        << m3u;
    EXPECT_EQ(m3u.find("notes.txt"), std::string::npos) << m3u;
    EXPECT_EQ(m3u.find("tune.mid"), std::string::npos) << m3u;
}

TEST(ProgramTest, WithoutARunningPlayerACommandEndsWithAnErrorAndStartsNone)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("no-player");
    markLaunchedBefore(home);
    const QString tone = QString::fromStdString(monoTone(3, 440).string());
    for (const QStringList& arguments :
         {QStringList{"--play"}, QStringList{"--pause"}, QStringList{"--play-pause"}, QStringList{"--stop"},
          QStringList{"--next"}, QStringList{"--previous"}, QStringList{"--show"}, QStringList{"-e", tone},
          QStringList{"--enqueue", tone, "--play"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ShortRun run = runToEnd(home, arguments, false, home);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Kavio isn't running")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(arguments.first() == "--enqueue" || arguments.first() == "-e"
                                         ? QByteArray("--enqueue")
                                         : arguments.first().toUtf8()))
            << run.err.toStdString();
        EXPECT_FALSE(busNameTaken(QStringLiteral("org.kavio.Kavio")));
        EXPECT_FALSE(busNameTaken(QStringLiteral("org.mpris.MediaPlayer2.kavio")));
    }
    // A first launch with nothing it can play starts no player either.
    const auto [notes, midi] = unplayableFiles(home);
    const ShortRun run = runToEnd(home, {QString::fromStdString(notes.string()), QString::fromStdString(midi.string())},
                                  true, home);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("notes.txt: Not a file Kavio plays")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("tune.mid: Not a file Kavio plays")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Launch finished")) << run.err.toStdString();
    EXPECT_FALSE(busNameTaken(QStringLiteral("org.kavio.Kavio")));
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "Kavio" / "playlist.m3u"));
}

TEST(ProgramTest, AQuitSignalWhileAStartUpDialogWaitsEndsThePlayerAndSavesItsState)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    // The library chooser waits for an answer before the event loop runs;
    // one signal of each kind comes while it does.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::filesystem::path home = makeTempDir("startup-quit");
        markLaunchedBefore(home);
        ProgramRun run(home, {QStringLiteral("--choose-library")});
        ASSERT_TRUE(run.waitForLog("Asking which media library to open")) << run.log().toStdString();
        const std::filesystem::path settings = home / "config" / "Kavio" / "config";
        ASSERT_FALSE(std::filesystem::exists(settings)) << "written only on the way out";
        EXPECT_EQ(run.endWith(signal), 0) << run.log().toStdString();
        // The chooser counts as cancelled: the start-up went on with the
        // default library and the quit saved the state on the way out.
        EXPECT_TRUE(run.log().contains("Launch finished")) << run.log().toStdString();
        EXPECT_TRUE(std::filesystem::exists(settings));
        EXPECT_TRUE(std::filesystem::exists(home / "data" / "Kavio" / "MediaLibrary.kmldb"));
    }
}

// The library file opens once, as its window first draws, when that window
// is on screen at launch; a launch that leaves it hidden never opens it, and
// a window that shows a library with no file yet makes none. Only an open
// loads SQLite.
TEST(ProgramTest, TheLibraryOpensAsItsWindowDrawsAndNotWhileItIsHidden)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("library-open");
    markLaunchedBefore(home);
    const std::filesystem::path settings = home / "config" / "Kavio" / "config";
    const std::filesystem::path library = home / "data" / "Kavio" / "MediaLibrary.kmldb";
    {
        // The first run writes the windows' records.
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForLog("windows shown after the main window's first frame")) << run.log().toStdString();
        EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(library)) << "the first run only showed the empty library";
    // A library file, as a store of an earlier run would have left it.
    const std::filesystem::path made = makeTempDir("library-made") / "MediaLibrary.kmldb";
    {
        MLDatabase create(QString::fromStdString(made.string()));
    }
    struct LaunchCase {
        bool shown;
        bool there; // a library file is there
    };
    for (const LaunchCase c : {LaunchCase{false, true}, LaunchCase{true, true}, LaunchCase{true, false}}) {
        const bool shown = c.shown;
        SCOPED_TRACE(std::string(shown ? "library window shown" : "library window hidden") +
                     (c.there ? ", its file there" : ", no file yet"));
        ASSERT_TRUE(setLibraryWindowShownAtLaunch(home, shown)) << readText(settings);
        std::filesystem::remove(library);
        if (c.there)
            std::filesystem::copy_file(made, library);
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForLog("Launch finished")) << run.log().toStdString();
        // The other open windows (the library's among them when shown) come
        // after the main window's first frame.
        ASSERT_TRUE(run.waitForLog(shown ? "4 windows shown after the main window's first frame"
                                         : "3 windows shown after the main window's first frame"))
            << run.log().toStdString();
        const bool opens = shown && c.there;
        if (opens) {
            ASSERT_TRUE(run.waitForLog("Media library opened as its window draws")) << run.log().toStdString();
        } else if (shown) {
            ASSERT_TRUE(run.waitForLog("the first import or new playlist makes it")) << run.log().toStdString();
        }
        // SQLite comes with the first open, not with the program.
        const std::string maps = readText(std::filesystem::path("/proc") / std::to_string(run.pid()) / "maps");
        EXPECT_EQ(maps.find("libsqlite3") != std::string::npos, opens) << maps;
        EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
        EXPECT_EQ(run.log().count("Media library opened"), opens ? 1 : 0) << run.log().toStdString();
        EXPECT_EQ(std::filesystem::exists(library), c.there);
        EXPECT_FALSE(run.log().contains("Can't open the media library")) << run.log().toStdString();
    }
}

// A SQLite that can't be loaded (here a damaged file found first on the
// library path) fails the library's open with a logged error: the player
// plays on, and the library file is left as it was.
TEST(ProgramTest, ALibraryWhoseSQLiteCantBeLoadedIsAnErrorAndTheFileStays)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("library-nosqlite");
    markLaunchedBefore(home);
    {
        ProgramRun first(home); // writes the windows' records
        ASSERT_TRUE(first.waitForLog("windows shown after the main window's first frame")) << first.log().toStdString();
        EXPECT_EQ(first.endWith(SIGTERM), 0) << first.log().toStdString();
    }
    ASSERT_TRUE(setLibraryWindowShownAtLaunch(home, true));
    const std::filesystem::path library = home / "data" / "Kavio" / "MediaLibrary.kmldb";
    {
        MLDatabase create(QString::fromStdString(library.string()));
    }
    const std::string before = readText(library);
    const std::filesystem::path libs = makeTempDir("damaged-libs");
    std::ofstream(libs / "libsqlite3.so.0") << "not a library\n";
    ProgramRun run(home, {}, {}, {}, binaryDir() / "bin" / "kavio",
                   {{QStringLiteral("LD_LIBRARY_PATH"), QString::fromStdString(libs.string())}});
    ASSERT_TRUE(run.waitForLog("Can't open the media library")) << run.log().toStdString();
    EXPECT_TRUE(run.log().contains("Can't load SQLite (libsqlite3.so.0)")) << run.log().toStdString();
    ASSERT_TRUE(run.waitForLog("4 windows shown after the main window's first frame")) << run.log().toStdString();
    EXPECT_EQ(run.endWith(SIGTERM), 0) << run.log().toStdString();
    EXPECT_FALSE(run.log().contains("Media library opened")) << run.log().toStdString();
    EXPECT_EQ(readText(library), before);
}

TEST(ProgramTest, ALaterLaunchWhosePlayerDoesNotAnswerEndsWithAnError)
{
    ASSERT_TRUE(PrivateBus::instance().ok());
    const std::filesystem::path home = makeTempDir("unanswered");
    markLaunchedBefore(home);
    const std::filesystem::path tone = monoTone(3, 440);
    ProgramRun player(home);
    ASSERT_TRUE(player.waitForLog("Launch finished")) << player.log().toStdString();
    // The player hangs: it holds the bus name but answers nothing.
    ::kill(player.pid(), SIGSTOP);
    const ShortRun second = runToEnd(home, {QString::fromStdString(tone.string())}, true);
    ::kill(player.pid(), SIGCONT);
    EXPECT_EQ(second.exitCode, 1) << second.err.toStdString() << "\n-- the player's start:\n"
                                  << player.log().toStdString();
    EXPECT_TRUE(second.err.contains("already running but doesn't answer")) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains("Launch finished")) << "no second player on the same folders";
    EXPECT_EQ(player.endWith(SIGTERM), 0) << player.log().toStdString();
}

} // namespace
} // namespace kavio::test
