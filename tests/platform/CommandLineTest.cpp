// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandLine.h"
#include "platform/AddressLimit.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace kavio::test {
namespace {

using Action = CommandLine::Action;
using Command = CommandLine::Command;

// Each row is parsed on its own, and the argument lists leave out the program's name: the empty
// first row is a plain start that ends in Action::run.
TEST(CommandLine, ReadsOptionsFilesAndQtsOwnOptions)
{
    // The two flags default to false, so a row spells them out only when it expects one to be set.
    struct Case {
        QStringList arguments;
        Action action;
        QStringList files;
        bool alternateTitle = false;
        bool chooseLibrary = false;
    };
    const std::vector<Case> cases = {
        {{}, Action::run, {}},
        {{"a.mp3", "http://radio.example/x"}, Action::run, {"a.mp3", "http://radio.example/x"}},
        {{"--help"}, Action::help, {}},
        {{"-h", "a.mp3"}, Action::help, {"a.mp3"}},
        {{"-?"}, Action::help, {}},
        {{"--version"}, Action::version, {}},
        {{"-v"}, Action::version, {}},
        {{"--alternate-title", "a.mp3"}, Action::run, {"a.mp3"}, true},
        {{"--choose-library"}, Action::run, {}, false, true},
        // Qt's options, with their values, are not files.
        {{"-platform", "offscreen", "-qwindowtitle", "Ghost.mp3", "a.mp3"}, Action::run, {"a.mp3"}},
        {{"--platform=xcb", "-reverse", "b.flac"}, Action::run, {"b.flac"}},
        {{"-style", "Fusion", "-display", ":3", "-name", "k"}, Action::run, {}},
        // After "--" everything is a file, even what looks like an option.
        {{"--", "--help", "-x.mp3"}, Action::run, {"--help", "-x.mp3"}},
        {{"--no-such-option"}, Action::invalid, {}},
        {{"-x"}, Action::invalid, {}},
        {{"-platform"}, Action::invalid, {}}, // its value is missing
        {{"--version=2"}, Action::invalid, {}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same expectations below.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.action, c.action) << line.error.toStdString();
        // Checks both directions: an invalid line must carry an error text, and a valid one, help
        // and version included, must leave it empty.
        EXPECT_EQ(line.error.isEmpty(), c.action != Action::invalid);
        // For an invalid line the files and flags are left unchecked, so the parser is not held to
        // particular values there.
        if (c.action != Action::invalid) {
            EXPECT_EQ(line.files, c.files);
            EXPECT_EQ(line.alternateTitle, c.alternateTitle);
            EXPECT_EQ(line.chooseLibrary, c.chooseLibrary);
        }
    }
}

// The whole message is compared, so its wording, quotes and final full stop are fixed here. A
// value is cut off the name ("--bogus=3" is reported as '--bogus'), the number of dashes is kept,
// and two unknown options share one plural message in the order typed.
TEST(CommandLine, AnUnknownOptionIsNamedAsItWasTyped)
{
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"--bogus"}, "Unknown option '--bogus'."},
        {{"-x", "a.mp3"}, "Unknown option '-x'."},
        {{"a.mp3", "--bogus=3"}, "Unknown option '--bogus'."},
        // Qt's single-dash words: one option, typed with one dash.
        {{"-bogus"}, "Unknown option '-bogus'."},
        {{"--bogus", "-y"}, "Unknown options: '--bogus', '-y'."},
    };
    for (const auto& [arguments, error] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CommandLine line = CommandLine::parse(arguments);
        EXPECT_EQ(line.action, Action::invalid);
        EXPECT_EQ(line.error, error);
    }
}

TEST(CommandLine, UsageNamesOptionsEnvironmentAndFiles)
{
    // The extensions go in without dots and must come out as ".m3u .pls" in the text. Only
    // substrings are looked for, so the layout and order of the help can change freely, but
    // renaming an option, variable or path means changing this list.
    const QString usage = CommandLine::usageText({"m3u", "pls"});
    for (const char* text : {"Usage: kavio [OPTION...] [FILE|URL...]",
                             "--help",
                             "--version",
                             "--alternate-title",
                             "--choose-library",
                             "-p, --play",
                             "-u, --pause",
                             "-t, --play-pause",
                             "-s, --stop",
                             "-f, --next",
                             "-r, --previous",
                             "-e, --enqueue",
                             "--show",
                             "KAVIO_AUDIO_DEVICE",
                             "KAVIO_LOG",
                             "$XDG_CONFIG_HOME/Kavio/config",
                             "$XDG_CONFIG_HOME/Kavio/Kavio.conf",
                             "$XDG_DATA_HOME/Kavio/playlist.m3u",
                             "Exit status",
                             "playlists (.m3u .pls)"})
        EXPECT_TRUE(usage.contains(QLatin1String(text))) << text;
    // Only the start is checked, so a new version number doesn't break the test.
    EXPECT_TRUE(CommandLine::versionText().startsWith("Kavio "));
}

TEST(CommandLine, ReadsTheCommandsForTheRunningPlayerInOrder)
{
    // An empty files list means "not compared" here, not "no files expected"; see the condition in
    // the loop.
    struct Case {
        QStringList arguments;
        QList<Command> commands;
        bool enqueue = false;
        QStringList files = {};
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"a.mp3"}, {}},
        {{"--play"}, {Command::play}},
        {{"--pause"}, {Command::pause}},
        {{"--play-pause"}, {Command::playPause}},
        {{"--stop"}, {Command::stop}},
        {{"--next"}, {Command::next}},
        {{"--previous"}, {Command::previous}},
        {{"--show"}, {Command::show}},
        // The short forms, and the order given, repeats kept.
        {{"-p", "-u", "-t", "-s", "-f", "-r"},
         {Command::play, Command::pause, Command::playPause, Command::stop, Command::next, Command::previous}},
        {{"-f", "-f", "--play"}, {Command::next, Command::next, Command::play}},
        {{"-e", "a.mp3", "b.flac"}, {}, true, {"a.mp3", "b.flac"}},
        {{"a.mp3", "--enqueue", "--play"}, {Command::play}, true, {"a.mp3"}},
        // Qt's single-dash words stay Qt's: "-platform" is no "-p".
        {{"-platform", "offscreen", "-reverse", "a.mp3"}, {}, false, {"a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        // A failed assertion ends the whole test, so the rows after it and the checks below the
        // loop don't run.
        ASSERT_EQ(line.action, Action::run) << line.error.toStdString();
        // The lists are compared element by element, so order and repeats count: "-f -f --play"
        // must give next, next, play.
        EXPECT_EQ(line.commands, c.commands);
        EXPECT_EQ(line.enqueue, c.enqueue);
        // Either enqueueing or at least one command makes the line one for the running player. "-e
        // a.mp3 b.flac" qualifies without any command, while "a.mp3" alone does not.
        EXPECT_EQ(line.forRunningPlayer(), c.enqueue || !c.commands.isEmpty());
        // The row with just "a.mp3" names no files, and comparing them regardless would fail it.
        if (!c.files.isEmpty()) {
            EXPECT_EQ(line.files, c.files);
        }
    }
    // The command options take no value, so one given with "=" makes the line invalid.
    EXPECT_EQ(CommandLine::parse({"--play=now"}).action, Action::invalid);
    EXPECT_EQ(CommandLine::optionOf(Command::playPause), "--play-pause");
    EXPECT_EQ(CommandLine::optionOf(Command::show), "--show");
}

TEST(CommandLine, OnlyWhatExistsOrIsAWebAddressIsOpened)
{
    const std::filesystem::path dir = makeTempDir("arguments");
    std::filesystem::create_directories(dir / "Album");
    // The temporary stream is closed at the end of this statement, so the file is there before the
    // check. The space in its name becomes %20 in the encoded file address below, which tests that
    // it is decoded again.
    std::ofstream(dir / "a b.mp3") << "x";
    const QString base = QString::fromStdString(dir.string());
    // Of the ten arguments, five are openable and four refused. The empty one appears in neither
    // list.
    const CommandLine::Checked checked = CommandLine::check(
        {"a b.mp3", "./Album/../a b.mp3", "Album", QUrl::fromLocalFile(base + "/a b.mp3").toString(QUrl::FullyEncoded),
         "https://radio.example/live", "", "missing.mp3", "file://host/a.mp3", "gopher://host/x", "http:///no-host"},
        base);
    // Relative names are made absolute against the base folder, ".." is resolved, and a local file
    // address turns into a plain path. The same file therefore appears three times: duplicates are
    // kept, in the order given. A folder is accepted as well.
    EXPECT_EQ(checked.openable, QStringList({base + "/a b.mp3", base + "/a b.mp3", base + "/Album", base + "/a b.mp3",
                                             "https://radio.example/live"}));
    // Must be an assertion, because the lines below index the list up to 3.
    ASSERT_EQ(checked.refused.size(), 4);
    EXPECT_TRUE(checked.refused[0].startsWith("missing.mp3: No such file"));
    // For the three addresses only the argument and the colon are fixed; the reason after them may
    // be reworded.
    EXPECT_TRUE(checked.refused[1].startsWith("file://host/a.mp3: "));
    EXPECT_TRUE(checked.refused[2].startsWith("gopher://host/x: "));
    EXPECT_TRUE(checked.refused[3].startsWith("http:///no-host: "));
}

TEST(CommandLine, NamesLongerThanTheQueueKeepsAreRefusedWithAShortMessage)
{
    const std::filesystem::path dir = makeTempDir("long-arguments");
    const QString base = QString::fromStdString(dir.string());
    // Too long as given, as an address, and once made absolute.
    const QString longName = QString(70 * 1024, u'x') + QStringLiteral(".mp3");
    // Ten times 1024 × 1024 characters, so a message that repeated the whole argument would be
    // huge.
    const QString longUrl = QStringLiteral("https://radio.example/") + QString(10 * 1024 * 1024, u'a');
    // Two bytes under the limit by itself, as each "y" takes one byte. Joining it to the base
    // folder adds the folder's path and a slash, which pushes it over, so the length has to be
    // measured on the absolute path too.
    const QString nearlyLong = QString(AddressLimit::maxBytes - 2, u'y');
    // None of these files exist, yet the expected reason is the length and not "No such file", so
    // the length has to decide which message is given.
    const CommandLine::Checked checked = CommandLine::check({longName, longUrl, nearlyLong}, base);
    EXPECT_TRUE(checked.openable.isEmpty());
    ASSERT_EQ(checked.refused.size(), 3);
    for (const QString& refusal : checked.refused) {
        // The end of the message holds the limit as a literal number, so changing
        // AddressLimit::maxBytes means changing this text as well. On failure only the first 200
        // characters are printed, to keep the output readable.
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("The address is longer than 65536 bytes")))
            << refusal.left(200).toStdString();
        // The refusal may quote only a shortened form of the argument, however long that was.
        EXPECT_LT(refusal.size(), 300);
    }
}

} // namespace
} // namespace kavio::test
