// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SaveFailureNotice.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

// No bus here: the notice goes to the log (the program test checks the
// desktop notification itself).
SaveFailureNotice offline() { return SaveFailureNotice(QDBusConnection(QStringLiteral("no-bus"))); }

TEST(SaveFailureNoticeTest, NamesEveryFailedSaveWithTheFirstReasonAndIsSentOnce)
{
    SaveFailureNotice nothing = offline();
    EXPECT_FALSE(nothing.send()) << "nothing failed, nothing to tell";

    // One notice collects all the failures below; its text is read between the adds, so it has to
    // follow what was added so far.
    SaveFailureNotice notice = offline();
    notice.add(SaveFailureNotice::What::settings, QStringLiteral("No space left on device"));
    EXPECT_EQ(notice.text().toStdString(),
              "Kavio could not save the settings: No space left on device. The copies saved before are unchanged.");
    notice.add(SaveFailureNotice::What::presets, QStringLiteral("File too large"));
    notice.add(SaveFailureNotice::What::queue, QStringLiteral("Permission denied"));
    // A repeated failure of the settings neither names them twice nor replaces the first reason
    // with "again".
    notice.add(SaveFailureNotice::What::settings, QStringLiteral("again"));
    // Three names are joined as "a, b and c", and only the first reason stays: "File too large"
    // and "Permission denied" are dropped.
    EXPECT_EQ(notice.text().toStdString(), "Kavio could not save the settings, the equalizer presets and the play "
                                           "queue: No space left on device. The copies saved before are unchanged.");
    // The capture has to exist before send() for the logged error to land in it.
    LogCapture log;
    EXPECT_TRUE(notice.send());
    EXPECT_TRUE(log.containsError("Kavio could not save the settings"));
    EXPECT_FALSE(notice.send()) << "told once";
}

} // namespace
} // namespace kavio::test
