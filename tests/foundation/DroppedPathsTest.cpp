// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DroppedPaths.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

// Feeds one mixed list of dropped URLs to DroppedPaths::of and checks that the acceptable local
// paths come back in drop order, while a web address, an empty URL and an overlong path are left
// out and the refusal is logged in brief.
TEST(DroppedPathsTest, KeepsTheLocalFilesTheQueueCanKeep)
{
    const QString tooLong = QStringLiteral("/music/") + QString(70 * 1024, u'x') + QStringLiteral(".mp3");
    // The 7 characters of /music/ plus 65529 more make exactly 65536 bytes, so this path sits on
    // the limit and must be kept.
    const QString justFits = QStringLiteral("/music/") + QString(64 * 1024 - 7, u'y');
    LogCapture log;
    const QStringList paths = DroppedPaths::of({QUrl::fromLocalFile(QStringLiteral("/music/a b.mp3")),
                                                QUrl(QStringLiteral("https://radio.example/live")),
                                                QUrl::fromLocalFile(tooLong), QUrl::fromLocalFile(justFits), QUrl(),
                                                QUrl::fromLocalFile(QStringLiteral("/music/c.flac"))});
    EXPECT_EQ(paths, QStringList({QStringLiteral("/music/a b.mp3"), justFits, QStringLiteral("/music/c.flac")}));
    EXPECT_TRUE(log.containsError("A dropped file is refused: /music/xxx"));
    EXPECT_TRUE(log.containsError("The address is longer than 65536 bytes"));
    for (const auto& entry : log.entries())
        EXPECT_LT(entry.message.size(), 400u) << "the log quotes only the path's start";
}

} // namespace
} // namespace kavio::test
