// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/SkinEntryMatch.h"

#include <gtest/gtest.h>

using kavio::SkinArchiveReader;
using kavio::findEntryByLastComponent;
using kavio::lastPathComponent;

// Checks how an entry is found by file name in an archive's list. The search compares the last
// component of each path with the wanted name, ignoring case, and gives the index of the first
// match in stored order, or nullopt. Links are skipped on the way, folders are not. The tables fix
// the path splitting first and then the search that depends on it.
TEST(SkinEntryMatch, LastPathComponent)
{
    // Trailing slashes are dropped before the last component is taken, however many there are, yet
    // a path of just a slash stays as it is. A backslash is an ordinary character in a name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"main.bmp", "main.bmp"},
        {"Skin/Main.BMP", "Main.BMP"},
        {"a/b/c/eqmain.bmp", "eqmain.bmp"},
        {"Skin/", "Skin"},
        {"Skin//", "Skin"},
        {"/main.bmp", "main.bmp"},
        {"/", "/"},
        {"", ""},
        {"Skin\\main.bmp", "Skin\\main.bmp"},
    };
    for (const auto& [path, last] : cases)
        EXPECT_EQ(lastPathComponent(path), last) << path;
}

TEST(SkinEntryMatch, FindsTheFirstStoredEntryWhoseLastComponentMatchesIgnoringCase)
{
    using Entries = std::vector<SkinArchiveReader::Entry>;
    struct Case {
        const char* what;
        Entries entries;
        std::optional<std::size_t> main;
    };
    // An entry is written as its path and an optional link flag, which is off when left out. In
    // the depth case deep/er/main.bmp wins over the top-level file because it is stored first. A
    // skipped link still counts in the numbering, so the file behind it has index 1.
    const std::vector<Case> cases = {
        {"at the top", {{"main.bmp"}, {"eqmain.bmp"}}, 0},
        {"nested and capitalised", {{"My Skin/"}, {"My Skin/Bitmaps/Main.BMP"}}, 1},
        {"upper case", {{"x/EQMAIN.BMP"}, {"x/MAIN.BMP"}}, 1},
        {"the first of two, by stored order not by depth", {{"deep/er/main.bmp"}, {"main.bmp"}}, 0},
        {"the first of two with the same path", {{"s/main.bmp"}, {"s/MAIN.bmp"}, {"s/main.bmp"}}, 0},
        {"names that only contain it don't match",
         {{"xmain.bmp"}, {"main.bmp.bak"}, {"main.bmp/x"}, {"main"}},
         std::nullopt},
        {"a folder of that name counts, as it is the last component", {{"main.bmp/"}, {"main.bmp"}}, 0},
        {"symbolic links are passed over", {{"main.bmp", true}, {"Skin/main.bmp"}}, 1},
        {"only a symbolic link", {{"main.bmp", true}}, std::nullopt},
        {"backslashes are no separators", {{"Skin\\main.bmp"}}, std::nullopt},
        {"none at all", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findEntryByLastComponent(c.entries, "main.bmp"), c.main) << c.what;

    // Skin/EqMain.bmp comes first and ends in the letters of main.bmp. A comparison of path
    // endings would return 1 for both names instead of 1 and 2.
    const Entries skin = {{"Skin/"}, {"Skin/EqMain.bmp"}, {"Skin/Main.bmp"}, {"Skin/eq_ex.bmp"}};
    EXPECT_EQ(findEntryByLastComponent(skin, "eqmain.bmp"), 1u);
    EXPECT_EQ(findEntryByLastComponent(skin, "main.bmp"), 2u);
}

TEST(SkinEntryMatch, FoldsCaseBeyondAscii)
{
    // Names are UTF-8; folding is Unicode's, byte-wise ASCII would miss it.
    const std::vector<SkinArchiveReader::Entry> entries = {{"Überskin/ÉQMAIN.BMP"}};
    // One letter differs, u for m, so folding must not turn into loose matching. In the next line
    // just the case differs: É is C3 89 in UTF-8 and é is C3 A9, bytes that ASCII folding leaves
    // unequal.
    EXPECT_EQ(findEntryByLastComponent(entries, "équain.bmp"), std::nullopt);
    EXPECT_EQ(findEntryByLastComponent(entries, "éqmain.bmp"), 0u);
}
