// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Bundle.h"
#include "foundation/TimeUtil.h"
#include "foundation/UrlUtil.h"

#include "KavioVersion.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>

namespace kavio {
namespace {

// Checks small helpers for versions, addresses, paths and times, mostly by tables of an input and
// its expected result. The rows are independent of one another, so a new edge case is a new row.
// The mismatch message carries the row's input, which is how a failing row is found.
TEST(Bundle, VersionsComeFromTheBuild)
{
    EXPECT_EQ(Bundle::shortVersion(), KAVIO_VERSION);
    EXPECT_FALSE(Bundle::shortVersion().isEmpty());
    EXPECT_EQ(Bundle::buildVersion(), KAVIO_BUILD_VERSION);
}

TEST(UrlUtil, IsRemoteUrlByTable)
{
    struct Case {
        const char* s;
        bool remote;
    };
    // Only http and https count, in any letter case and only at the very start. A leading space, a
    // single slash or a scheme in the middle of a path makes the answer false.
    for (const auto& c :
         {Case{"http://radio.example/live", true}, Case{"HTTPS://RADIO.EXAMPLE", true}, Case{"Http://x", true},
          Case{"ftp://files.example/a.mp3", false}, Case{"file:///home/a.mp3", false}, Case{" http://x", false},
          Case{"/home/u/http://x.mp3", false}, Case{"http:/x", false}, Case{"", false}}) {
        EXPECT_EQ(isRemoteURL(QString::fromUtf8(c.s)), c.remote) << c.s;
    }
}

TEST(UrlUtil, IsDsdFileByTable)
{
    struct Case {
        const char* path;
        bool dsd;
        const char* extension;
    };
    // The extension is taken from the last component with its case kept, so a.DSF yields DSF and
    // still matches. A dot in a folder name does not count, a trailing slash is ignored, and a
    // trailing dot gives an empty extension.
    for (const auto& c :
         {Case{"/m/a.DSF", true, "DSF"}, Case{"/m/a.dff", true, "dff"}, Case{"/m/a.dsd", false, "dsd"},
          Case{"/m/album.dff/track", false, ""}, Case{"/m/noext", false, ""}, Case{"a.b.dsf", true, "dsf"},
          Case{"/m/a.dsf/", true, "dsf"}, Case{"/m/a.", false, ""}, Case{"", false, ""}}) {
        EXPECT_EQ(isDsdFile(QString::fromUtf8(c.path)), c.dsd) << c.path;
        EXPECT_EQ(pathExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;
    }
}

TEST(UrlUtil, LastPathComponentByTable)
{
    struct Case {
        const char* path;
        const char* last;
    };
    // Trailing slashes are dropped before the last part is taken, and a path of nothing but
    // slashes becomes a single one. An address that ends right after its host therefore gives the
    // host.
    for (const auto& c : {Case{"/a/b.mp3", "b.mp3"}, Case{"/a/b/", "b"}, Case{"/a/b///", "b"}, Case{"/", "/"},
                          Case{"//", "/"}, Case{"name", "name"}, Case{"/name", "name"}, Case{"", ""},
                          Case{"http://radio.example/zz", "zz"}, Case{"http://radio.example/", "radio.example"}}) {
        EXPECT_EQ(lastPathComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.last)) << c.path;
    }
}

TEST(UrlUtil, RelativePathByTable)
{
    struct Case {
        QString target;
        QString base;
        std::optional<QString> expected;
    };
    // A relative target is resolved against the current directory, so using that directory as the
    // base gives the target back unchanged.
    const QString cwd = QDir::currentPath();
    // A base folder that is not shared costs one step up: from /x/y to /a/b/c.mp3 takes two, then
    // a/b/c.mp3 follows. Equal paths give an empty string, which is a valid result, while a remote
    // address on either side gives none.
    const Case cases[] = {
        {"/Users/a/Music/x/y.mp3", "/Users/a/Music/list", QString("../x/y.mp3")},
        {"/Users/a/Music/x/y.mp3", "/Users/a/Music", QString("x/y.mp3")},
        {"/Users/a/Music", "/Users/a/Music", QString("")},
        {"/Users/a/Music/", "/Users/a/Music", QString("")},
        {"/a/b/c.mp3", "/x/y", QString("../../a/b/c.mp3")},
        {"/a/./b/../c.mp3", "/a", QString("c.mp3")},
        {"file:///a/b%20c/d.mp3", "file:///a", QString("b c/d.mp3")},
        {"/a/b.mp3", "/", QString("a/b.mp3")},
        {"http://radio.example/live", "/a", std::nullopt},
        {"/a/b.mp3", "https://example.org/", std::nullopt},
        {"rel/t.mp3", cwd, QString("rel/t.mp3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativePath(c.target, c.base), c.expected)
            << c.target.toStdString() << " from " << c.base.toStdString();
}

TEST(TimeUtil, FormatByTable)
{
    struct Case {
        int seconds;
        bool hidden, withHours, isShort;
        const char* expected;
    };
    // 90061 is 25 * 3600 + 60 + 1, hence 25:01:01 with no wrap at a day. Without hours the minutes
    // run past 59, so 3600 gives 60:00. The short form drops the hours only while they are zero.
    // Negative times split towards zero and the parts keep their sign: -65 is -1 minute and -5
    // seconds.
    for (const auto& c : {Case{3599, false, true, true, "59:59"}, Case{3600, false, true, true, "01:00:00"},
                          Case{3600, false, false, false, "60:00"}, Case{3600, false, false, true, "60:00"},
                          Case{59, false, true, false, "00:00:59"}, Case{0, false, true, true, "00:00"},
                          Case{90061, false, true, true, "25:01:01"}, Case{125, true, true, true, ""},
                          Case{-65, false, false, false, "-1:-5"}, Case{-3599, false, true, true, "-59:-59"},
                          Case{-3600, false, true, true, "-1:00:00"}}) {
        EXPECT_EQ(TimeUtil::format(c.seconds, c.hidden, c.withHours, c.isShort), c.expected) << c.seconds;
    }
}

} // namespace
} // namespace kavio
