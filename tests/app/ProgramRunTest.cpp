// SPDX-License-Identifier: GPL-3.0-or-later
// The helper that runs the program: a program's end counts whichever wait
// sees it, the helper's own or the test's event loop.

#include "ProgramRun.h"

#include <QEventLoop>

#include <gtest/gtest.h>

using namespace kavio::test;

TEST(ProgramRunTest, AnEndTheEventLoopSawIsTheExitAndItsLogIsKept)
{
    struct Case {
        const char* script;
        int exitCode; // as waitForExit gives it
    };
    const std::vector<Case> cases{
        {"echo ended >&2; exit 0", 0},
        {"echo ended >&2; exit 3", 3},
        {"echo ended >&2; kill -KILL $$", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::filesystem::path home = makeTempDir("program-run");
        ProgramRun run(home, {QStringLiteral("-c"), QString::fromUtf8(c.script)}, {}, {}, "/bin/sh");
        // The program ends while the test's event loop runs (as it does
        // between the helper's waits): the loop notices the end first.
        int turns = 0;
        while (run.running() && turns < 100000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ++turns;
        }
        ASSERT_FALSE(run.running());
        EXPECT_EQ(run.waitForExit(), c.exitCode) << run.log().toStdString();
        EXPECT_TRUE(run.log().contains("ended")) << run.log().toStdString();
        EXPECT_FALSE(run.log().contains("still running")) << run.log().toStdString();
    }
}
