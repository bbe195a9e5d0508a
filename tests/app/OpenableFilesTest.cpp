// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenableFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace kavio::test {
namespace {

// Creates sample entries in one folder, runs a table of paths through a single check call, and
// compares both result lists with ones derived from the same table. A new case therefore needs
// only a row, plus its entry on disk if it should exist.
TEST(OpenableFiles, WhatThePlayerOpensAndWhyTheRestIsRefused)
{
    const auto dir = makeTempDir("openable");
    const auto q = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    // gone.mp3 is left out because its row needs a missing path.
    for (const char* name : {"a.mp3", "B.FLAC", "list.m3u", "Skin.wsz", "notes.txt", "tune.mid", "no-extension"})
        std::ofstream(dir / name) << "x";
    std::filesystem::create_directories(dir / "Album.mp3");
    // Nothing writes to this pipe, so a check that opened it for plain reading would block.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    struct Case {
        QString path;
        const char* refusal; // null: opened
    };
    const std::vector<Case> cases = {
        {q("a.mp3"), nullptr},
        {q("B.FLAC"), nullptr}, // any case
        {q("list.m3u"), nullptr},
        {q("Skin.wsz"), nullptr},
        {q("Album.mp3"), nullptr}, // a folder, whatever its name
        {"http://radio.example/live", nullptr},
        {"HTTPS://radio.example/list.txt", nullptr}, // an address is the engine's to read
        {q("notes.txt"), "Not a file Kavio plays"},
        {q("tune.mid"), "Not a file Kavio plays"},
        {q("no-extension"), "Not a file Kavio plays"},
        {q("pipe.mp3"), "Not a regular file"},
        {q("gone.mp3"), "No such file or folder"},
    };
    QStringList paths;
    for (const Case& c : cases)
        paths << c.path;
    // The lists are lower case, so B.FLAC passes only if case is ignored; "mid" is in none.
    const CommandLine::Checked checked = OpenableFiles::check(paths, {"mp3", "flac"}, {"m3u", "pls"}, {"wsz"});
    QStringList openable;
    QStringList refusals;
    // Table order is kept, so the order of results is tested too: seven openable, five refused.
    for (const Case& c : cases)
        (c.refusal ? refusals : openable) << (c.refusal ? c.path + ": " + c.refusal : c.path);
    EXPECT_EQ(checked.openable.join('\n').toStdString(), openable.join('\n').toStdString());
    // Stops here on a mismatch, since the loop indexes refused by the expected count.
    ASSERT_EQ(checked.refused.size(), refusals.size()) << checked.refused.join('\n').toStdString();
    for (qsizetype i = 0; i < refusals.size(); ++i)
        EXPECT_TRUE(checked.refused[i].startsWith(refusals[i])) << checked.refused[i].toStdString();
}

} // namespace
} // namespace kavio::test
