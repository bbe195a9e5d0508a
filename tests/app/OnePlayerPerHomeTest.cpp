// SPDX-License-Identifier: GPL-3.0-or-later
// Two launches of the real program on one home with no session bus to meet
// on: the first runs, the second says so and ends without touching the
// first one's files; the lock goes with the process, however it ends.
#include "support/TestEnvironment.h"

#include "HostTestKit.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

class OnePlayerPerHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = makeTempDir("one-home");
        markLaunchedBefore(home_);
        // A bus address whose socket no one listens on.
        environment_[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")] = QStringLiteral("unix:path=") +
                                                                   QString::fromStdString((home_ / "no-bus").string());
    }
    ProgramRun* launch(const QStringList& arguments = {})
    {
        runs_.push_back(std::make_unique<ProgramRun>(home_, arguments, fs::path{}, std::nullopt,
                                                     binaryDir() / "bin" / "kavio", environment_));
        return runs_.back().get();
    }

    fs::path home_;
    std::map<QString, QString> environment_;
    std::vector<std::unique_ptr<ProgramRun>> runs_;
};

TEST_F(OnePlayerPerHome, ASecondPlayerWithoutABusEndsAndTheFirstKeepsItsFiles)
{
    const fs::path a = monoTone(2, 440);
    const fs::path b = monoTone(2, 660);
    ProgramRun* first = launch({QString::fromStdString(a.string())});
    ASSERT_TRUE(first->waitForLog("Launch finished")) << first->log().toStdString();
    const fs::path queue = home_ / "data" / "Kavio" / "playlist.m3u";

    // The second one can't hand its file over: it says so and ends, and
    // never gets to save its queue over the first one's.
    ProgramRun* second = launch({QString::fromStdString(b.string())});
    EXPECT_EQ(second->waitForExit(), 1) << second->log().toStdString();
    EXPECT_TRUE(second->log().contains("not starting a second one")) << second->log().toStdString();
    EXPECT_FALSE(second->log().contains("Launch finished")) << second->log().toStdString();
    ASSERT_TRUE(first->running()) << first->log().toStdString();
    EXPECT_EQ(first->endWith(SIGTERM), 0) << first->log().toStdString();
    const std::string saved = readText(queue);
    EXPECT_NE(saved.find(a.filename().string()), std::string::npos) << saved;
    EXPECT_EQ(saved.find(b.filename().string()), std::string::npos) << saved;

    // A player killed outright leaves no lock behind: the next one starts.
    ProgramRun* third = launch();
    ASSERT_TRUE(third->waitForLog("Launch finished")) << third->log().toStdString();
    EXPECT_EQ(third->endWith(SIGKILL), -1);
    ProgramRun* fourth = launch();
    EXPECT_TRUE(fourth->waitForLog("Launch finished")) << fourth->log().toStdString();
    EXPECT_EQ(fourth->endWith(SIGTERM), 0) << fourth->log().toStdString();
}

} // namespace
} // namespace kavio::test
