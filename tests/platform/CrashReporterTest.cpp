// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CrashReporter.h"

#include "platform/LocalHttpsServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

namespace kavio::test {
namespace {

// Checks crash reporting from both ends: a probe program is made to crash in a child process and
// the files it leaves are read back, and report files written by hand are posted to a local HTTPS
// server. The sending tests share a fixture that runs one sending to its end and turns the
// finished signal into a pair of numbers. One secret is given to the probe and to the sending
// reporters, so the tests can demand it in the request header and forbid it in reports and log
// messages.
const QByteArray secret = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// Only names the CrashReports subfolder; writeReport creates it for the tests that need files
// there.
QString folder(const char* name) { return QString::fromStdString((makeTempDir(name) / "CrashReports").string()); }

void writeReport(const QString& dir, const QString& name, const QByteArray& text)
{
    // A failed ASSERT returns from this helper only, so the calling test would carry on without
    // the file.
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(CrashReporter, ACrashLeavesAReportWithoutTheSecret)
{
    const QString dir = folder("crash");
    for (const char* how : {"segv", "abort"}) {
        SCOPED_TRACE(how);
        QProcess crashing;
        crashing.start(QStringLiteral(KAVIO_PLATFORM_PROBE), {"crash", dir, QString::fromLatin1(secret), how});
        ASSERT_TRUE(crashing.waitForFinished(30000));
        // The probe has to die of the signal itself. Writing the report and then exiting normally
        // would count as a failure here.
        EXPECT_EQ(crashing.exitStatus(), QProcess::CrashExit);
    }
    CrashReporter reader({dir, {}, {}, {}});
    const QStringList reports = reader.pendingReports();
    ASSERT_EQ(reports.size(), 2);
    // Both reports are joined, so the checks below don't depend on the order in which
    // pendingReports lists them.
    QByteArray all;
    for (const QString& path : reports) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.permissions().testAnyFlags(QFile::ReadGroup | QFile::ReadOther));
        all += f.readAll();
    }
    EXPECT_TRUE(all.contains("Version: 9.8.7"));
    EXPECT_TRUE(all.contains("Signal: 11 (SIGSEGV)"));
    EXPECT_TRUE(all.contains("Signal: 6 (SIGABRT)"));
    EXPECT_TRUE(all.contains("Backtrace:\n"));
    EXPECT_FALSE(all.contains(secret));
}

TEST(CrashReporter, OnlyOneReporterWatchesAtATime)
{
    // The two reporters use different folders, so the second is refused because the first is
    // watching, not because of a shared folder.
    CrashReporter first({folder("one"), {}, {}, "1"});
    CrashReporter second({folder("two"), {}, {}, "1"});
    EXPECT_TRUE(first.start());
    LogCapture capture;
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(capture.containsError("Can't start crash reports"));
}

class CrashSendingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << "the local https server could not be started"; }
    std::pair<int, int> send(CrashReporter& reporter)
    {
        reporter.setTls(server.clientTls());
        // The spy must exist before sending starts, or a signal emitted early would be missed. On
        // a timeout the pair is -1, -1, which no expected result matches.
        QSignalSpy spy(&reporter, &CrashReporter::sendingFinished);
        reporter.sendPendingReports();
        EXPECT_TRUE(spy.wait(30000));
        if (spy.isEmpty())
            return {-1, -1};
        return {spy.at(0).at(0).toInt(), spy.at(0).at(1).toInt()};
    }
    LocalHttpsServer server;
};

TEST_F(CrashSendingTest, AcceptedReportsAreDeletedTheOthersKept)
{
    const QString dir = folder("send");
    writeReport(dir, "crash-1-10.txt", "report one");
    writeReport(dir, "crash-2-20.txt", "report two");
    writeReport(dir, "notes.txt", "not a report");
    // One body is answered with 201 and the other with 503, so a single run covers both a deleted
    // and a kept report.
    server.respond = [](const LocalHttpsServer::Request& r) {
        return LocalHttpsServer::Response{r.body == "report one" ? 201 : 503, "x"};
    };
    LogCapture capture;
    CrashReporter reporter({dir, server.url("/reports"), secret, "1"});
    EXPECT_EQ(send(reporter), std::make_pair(1, 1));

    ASSERT_EQ(server.requests.size(), 2u);
    for (const auto& request : server.requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/reports");
        EXPECT_EQ(request.headers.at("x-kavio-app-secret"), secret);
    }
    EXPECT_FALSE(QFile::exists(dir + "/crash-1-10.txt"));
    EXPECT_TRUE(QFile::exists(dir + "/crash-2-20.txt"));
    EXPECT_TRUE(QFile::exists(dir + "/notes.txt"));
    EXPECT_TRUE(capture.containsError("Can't send crash report crash-2-20.txt"));
    for (const auto& entry : capture.entries())
        EXPECT_EQ(entry.message.find(secret.toStdString()), std::string::npos) << entry.message;
}

TEST_F(CrashSendingTest, WithoutAnHttpsEndpointNothingLeaves)
{
    const QString dir = folder("keep");
    writeReport(dir, "crash-1-10.txt", "report");
    // The second endpoint is on the running server but with the http scheme, so the empty request
    // list shows a refusal to send. The finished signal still has to come, with 0 and 0.
    for (const QUrl& endpoint : {QUrl(), server.url("/reports", "http")}) {
        SCOPED_TRACE(endpoint.toString().toStdString());
        CrashReporter reporter({dir, endpoint, secret, "1"});
        EXPECT_EQ(send(reporter), std::make_pair(0, 0));
        EXPECT_TRUE(server.requests.empty());
        EXPECT_EQ(reporter.pendingReports().size(), 1);
    }
}

TEST(CrashReporter, TheBuildSettingsPutTheReportsInTheApplicationFolder)
{
    const auto settings = CrashReporter::buildSettings("/home/u/.local/share/Kavio");
    EXPECT_EQ(settings.folder, "/home/u/.local/share/Kavio/CrashReports");
    EXPECT_FALSE(settings.version.isEmpty());
}

} // namespace
} // namespace kavio::test
