// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsLocation.h"
#include "fixtures/hostile/HostileFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <sys/stat.h>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using Move = SettingsLocation::Move;

// Tests where the settings live on disk and how files from the data folder get there, using real
// files. prepareUserDefaults() readies the file for QSettings; moveFile() moves a single file;
// adopt() goes through movedFileNames() and returns one Move for each, and configFolder() and
// presetFolder() turn such results into the folders a run uses. The user defaults file lies in the
// test home, so its test clears it between cases, while the adoption tests build fresh temporary
// folders.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

void write(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and a read that follows sees all of it. A file that can't be opened is passed over without
    // an error, so the folder has to exist first.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty string, just like an empty file, so tests that
    // care about the difference also ask whether the file exists.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsLocation, IsTheKavioFolderInTheConfigHome)
{
    EXPECT_EQ(SettingsLocation::folder().toStdString(), (test::testHome() / ".config/Kavio").string());
    EXPECT_EQ(SettingsLocation::userDefaultsPath().toStdString(),
              (test::testHome() / ".config/Kavio/Kavio.conf").string());
}

// QSettings would wait on a FIFO and save through any link: before it reads
// the file, what is no regular file nor a link to one becomes an empty
// regular file; a regular file, or a link to one, is QSettings' own.
TEST(SettingsLocation, TheUserDefaultsFileIsRegularBeforeQSettingsReadsIt)
{
    const fs::path file = SettingsLocation::userDefaultsPath().toStdString();
    fs::create_directories(file.parent_path());
    // Removing a link leaves its target in place, so the target beside it is removed by its own
    // name. Otherwise it would still be there when the next kind of file is made.
    const auto reset = [&] {
        fs::remove_all(file);
        fs::remove_all(file.parent_path() / "Kavio.conf.target");
    };
    for (const test::HostileKind kind : test::kReplacedBySaves) {
        SCOPED_TRACE(test::describe(kind));
        reset();
        test::makeHostileFile(file, kind);
        const fs::path target = test::hostileTarget(file, kind);
        // Noted before the call and without following links, so that the later comparison shows
        // whether the target was left as it was when its link was replaced.
        const auto targetType = target.empty() ? fs::file_type::none : fs::symlink_status(target).type();
        test::LogCapture log;
        bool usable = false;
        // The path handed over is the one an open would end at: the target for a link, otherwise
        // the file itself. The result of the call comes out through usable, which the lambda
        // captures by reference.
        EXPECT_TRUE(test::returnsWithoutBlocking(fs::is_symlink(file) ? target : file,
                                                 [&] { usable = SettingsLocation::prepareUserDefaults(); }));
        EXPECT_TRUE(usable);
        // symlink_status() doesn't follow links. Asking about the path directly would also accept
        // a link to a regular file, which isn't a replacement.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(fs::file_size(file), 0u);
        if (!target.empty()) {
            EXPECT_EQ(fs::symlink_status(target).type(), targetType);
        }
        EXPECT_TRUE(log.contains("replaced by a regular file"));
    }
    reset();
    const fs::path dotfiles = test::makeTempDir("dotfiles");
    write(dotfiles / "Kavio.conf", "[General]\nappIsRunnedEarly=true\n");
    fs::create_symlink(dotfiles / "Kavio.conf", file);
    EXPECT_TRUE(SettingsLocation::prepareUserDefaults());
    EXPECT_TRUE(fs::is_symlink(file)) << "a link to a regular file is left to QSettings";
    EXPECT_EQ(read(dotfiles / "Kavio.conf"), "[General]\nappIsRunnedEarly=true\n");
    reset();
    // A directory in the file's place isn't replaced: the call answers false and logs an error.
    fs::create_directory(file);
    test::LogCapture log;
    EXPECT_FALSE(SettingsLocation::prepareUserDefaults());
    EXPECT_TRUE(log.containsError("The user defaults can't be kept in"));
    reset();
    EXPECT_TRUE(SettingsLocation::prepareUserDefaults()) << "no file yet";
    // With no file there, nothing is created either; the answer is true all the same.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
}

// What an earlier version left in the data folder, what the settings folder
// already holds, and where each file ends up.
struct AdoptCase {
    const char* name;
    bool settingsFolderIsAFile; // the folder can't be made: the move fails
    std::map<std::string, std::string> inSettings; // files already in the settings folder
    std::vector<Move> expected; // per SettingsLocation::movedFileNames()
};

TEST(SettingsLocation, AdoptsTheSettingsOfTheDataFolderOnceAndNeverLosesThem)
{
    // The test writes config and equalizer into the data folder, the first and third of the moved
    // names; the others have no file and give nothingToMove. In the second row config is already
    // taken in the settings folder, yet equalizer still moves, so one refusal doesn't stop the
    // rest.
    const std::vector<AdoptCase> cases = {
        {"moved", false, {}, {Move::moved, Move::nothingToMove, Move::moved, Move::nothingToMove, Move::nothingToMove}},
        {"target exists",
         false,
         {{"config", "newer"}},
         {Move::targetExists, Move::nothingToMove, Move::moved, Move::nothingToMove, Move::nothingToMove}},
        {"folder can't be made",
         true,
         {},
         {Move::failed, Move::nothingToMove, Move::failed, Move::nothingToMove, Move::nothingToMove}},
    };
    for (const AdoptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = test::makeTempDir("adopt");
        const fs::path data = base / "data";
        const fs::path settings = base / "config";
        fs::create_directories(data);
        write(data / "config", "old settings");
        write(data / "equalizer", "old presets");
        write(data / "playlist.m3u", "#EXTM3U\n");
        if (c.settingsFolderIsAFile) {
            // A regular file where the folder should be makes creating the folder fail for every
            // user, even for root, whom missing permissions wouldn't stop.
            write(settings, "in the way");
        } else if (!c.inSettings.empty()) {
            fs::create_directories(settings);
            for (const auto& [name, text] : c.inSettings)
                write(settings / name, text);
        }

        test::LogCapture log;
        // Comparing the lists also compares their lengths, so there must be one result per name.
        // The loop below relies on that when it uses the same index for both.
        EXPECT_EQ(SettingsLocation::adopt(q(data), q(settings)), QList<Move>(c.expected.begin(), c.expected.end()));
        const QStringList names = SettingsLocation::movedFileNames();
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const std::string name = names[static_cast<int>(i)].toStdString();
            const std::string original = name == "config" ? "old settings" : name == "equalizer" ? "old presets" : "";
            switch (c.expected[i]) {
            case Move::moved:
                EXPECT_FALSE(fs::exists(data / name)) << name;
                EXPECT_EQ(read(settings / name), original) << name;
                break;
            case Move::targetExists:
                EXPECT_EQ(read(data / name), original) << name << ": the old file stays";
                EXPECT_EQ(read(settings / name), c.inSettings.at(name)) << name << ": the newer one wins";
                break;
            case Move::failed:
                EXPECT_EQ(read(data / name), original) << name << ": the old file stays";
                EXPECT_TRUE(log.containsError("Can't move the settings file")) << name;
                break;
            case Move::nothingToMove:
                EXPECT_FALSE(fs::exists(data / name)) << name;
                break;
            }
        }
        // The queue and everything else stay in the data folder.
        EXPECT_TRUE(fs::exists(data / "playlist.m3u"));
        if (!c.settingsFolderIsAFile) {
            // A folder made here is the user's alone.
            if (c.inSettings.empty()) {
                // The mask leaves the nine ordinary permission bits, which must be 0700: full
                // access for the owner and none for the group or others.
                EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms::owner_all);
            }
            // A second launch finds nothing more to move.
            for (Move m : SettingsLocation::adopt(q(data), q(settings)))
                EXPECT_NE(m, Move::moved);
        }
    }
}

// What adopt() did with each of movedFileNames() (config, config.rejected,
// equalizer, equalizer.rejected, KaVio.config), whether the settings folder
// already has a "config", and where the run then keeps its settings.
struct RunFolderCase {
    const char* name;
    std::vector<Move> moves;
    bool settingsHaveConfig;
    bool configInData; // else in the settings folder
    bool presetsInData;
};

TEST(SettingsLocation, WhatCouldNotBeMovedIsReadAndSavedWhereItIs)
{
    const Move m = Move::moved, none = Move::nothingToMove, there = Move::targetExists, fail = Move::failed;
    // If config itself failed to move, the data folder is used even when the settings folder has a
    // config. If only the last name failed, the data folder is used just as long as the settings
    // folder has none. A rejected copy that stayed behind changes nothing.
    const std::vector<RunFolderCase> cases = {
        {"all moved", {m, none, m, none, none}, true, false, false},
        {"nothing to move", {none, none, none, none, none}, false, false, false},
        {"the settings folder has its own", {there, none, there, none, there}, true, false, false},
        {"config stayed", {fail, none, m, none, none}, false, true, false},
        {"config stayed beside a newer one's leftovers", {fail, none, m, none, none}, true, true, false},
        {"presets stayed", {m, none, fail, none, none}, true, false, true},
        {"everything stayed", {fail, fail, fail, fail, fail}, false, true, true},
        {"only the previous format's file, which stayed", {none, none, none, none, fail}, false, true, false},
        {"the previous format's file stayed, a config is in place", {none, none, none, none, fail}, true, false, false},
        {"the previous format's file stayed, config moved", {m, none, none, none, fail}, true, false, false},
        {"a rejected copy stayed", {m, fail, m, fail, none}, true, false, false},
        {"no results", {}, false, false, false},
    };
    for (const RunFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = test::makeTempDir("run-folder");
        const QString data = q(base / "data");
        const QString settings = q(base / "config");
        fs::create_directories(base / "config");
        if (c.settingsHaveConfig)
            write(base / "config" / "config", "{}");
        // The results are given directly and not produced by adopt(), so no files have to be
        // arranged for each combination.
        const QList<Move> moves(c.moves.begin(), c.moves.end());
        EXPECT_EQ(SettingsLocation::configFolder(moves, data, settings), c.configInData ? data : settings);
        // Decided apart from the config folder: with config failed and equalizer moved, the run
        // keeps its config in the data folder and its presets in the settings folder.
        EXPECT_EQ(SettingsLocation::presetFolder(moves, data, settings), c.presetsInData ? data : settings);
    }
}

TEST(SettingsLocation, MovesAcrossFileSystemsByACompleteCopy)
{
    const fs::path shm = "/dev/shm";
    struct stat a {
    }, b{};
    // Equal st_dev values mean one file system, where a plain rename would do and the copy
    // wouldn't be tested. The test is then skipped, as it is when either path can't be examined.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(test::testHome().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    // /dev/shm is shared by all processes, so the process id keeps test runs at the same time from
    // using one name.
    const fs::path from = shm / ("kavio-settings-" + std::to_string(::getpid()));
    write(from, std::string(100000, 'x'));
    const fs::path to = test::makeTempDir("cross") / "config";
    QString error;
    // A rename can't cross file systems, so the move has to copy the content and then remove the
    // source. The comparison of all 100000 bytes would show a copy that ended early.
    EXPECT_EQ(SettingsLocation::moveFile(q(from), q(to), &error), Move::moved) << error.toStdString();
    EXPECT_EQ(read(to), std::string(100000, 'x'));
    EXPECT_FALSE(fs::exists(from));
    // Cleans up if the move failed and left the source behind; when the file is already gone,
    // remove() doesn't treat that as an error.
    fs::remove(from);
}

TEST(SettingsLocation, OnlyRegularFilesAreMoved)
{
    const fs::path base = test::makeTempDir("fifo");
    // A plain rename would succeed on a FIFO, so the refusal has to come from a look at the file's
    // type. Opening it to copy would wait, as nothing writes to its other end.
    ASSERT_EQ(::mkfifo((base / "config").c_str(), 0600), 0);
    QString error;
    EXPECT_EQ(SettingsLocation::moveFile(q(base / "config"), q(base / "moved"), &error), Move::failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(fs::exists(base / "moved"));
}

} // namespace
} // namespace kavio
