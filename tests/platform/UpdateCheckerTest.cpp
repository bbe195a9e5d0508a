// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UpdateChecker.h"

#include "platform/AutomaticUpdateChecks.h"

#include "platform/LocalHttpsServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

namespace kavio::test {
namespace {

using Status = UpdateChecker::Result::Status;

TEST(UpdateFeed, VersionsCompareAsReleasesDo)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const std::vector<Case> cases = {
        {"1.0", "1.0", 0},      {"1.0.0", "1.0.0", 0}, {"1.9", "1.10", -1},    {"1.0", "1.0.1", -1},
        {"2.0", "1.99.99", 1},  {"1.0b1", "1.0", -1},  {"1.0a2", "1.0b1", -1}, {"1.0b2", "1.0b10", -1},
        {"1.0b1", "1.0.1", -1}, {"0.1.0", "0.1", 1},   {"1.0-rc1", "1.0", -1}, {"10", "9", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UpdateFeed::compareVersions(c.a, c.b), c.order);
        EXPECT_EQ(UpdateFeed::compareVersions(c.b, c.a), -c.order);
    }
}

TEST(UpdateFeed, ReleasesAreReadAndTheNewestOfTheChannelPicked)
{
    QString error;
    const auto releases = UpdateFeed::parse(R"({"releases": [
        {"version": "0.2.0", "page": "https://kavio.example/0.2.0"},
        {"version": "0.3.0b1", "channel": "beta", "page": "https://kavio.example/0.3.0b1"},
        {"version": "0.1.5", "channel": "stable", "page": "http://kavio.example/insecure"},
        {"version": "9.0", "channel": "nightly"},
        {"version": "", "page": "https://kavio.example/none"},
        {"version": "latest"},
        {"page": "https://kavio.example/no-version"},
        7
    ]})",
                                            &error);
    ASSERT_TRUE(releases) << error.toStdString();
    ASSERT_EQ(releases->size(), 3u);
    EXPECT_EQ((*releases)[2].version, "0.1.5");
    EXPECT_FALSE((*releases)[2].page); // only https pages are offered

    struct Case {
        const char* current;
        bool beta;
        const char* expected; // "" for up to date
    };
    for (const Case& c : {Case{"0.1.0", false, "0.2.0"}, Case{"0.1.0", true, "0.3.0b1"}, Case{"0.2.0", false, ""},
                          Case{"0.2.0", true, "0.3.0b1"}, Case{"0.3.0", true, ""}}) {
        SCOPED_TRACE(std::string(c.current) + (c.beta ? " beta" : " stable"));
        const auto newest = UpdateFeed::newestAfter(*releases, c.current, c.beta);
        EXPECT_EQ(newest ? newest->version.toStdString() : std::string(), c.expected);
    }
}

TEST(UpdateFeed, DocumentsThatAreNoFeedAreRefused)
{
    for (const QByteArray& bytes : {QByteArray("not json"), QByteArray("[]"), QByteArray(R"({"releases": {}})"),
                                    QByteArray(UpdateFeed::maximumSize + 1, ' ')}) {
        QString error;
        EXPECT_FALSE(UpdateFeed::parse(bytes, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << "the local https server could not be started"; }
    UpdateChecker::Result run(const QUrl& feed, const QString& current = "0.1.0", bool beta = false)
    {
        UpdateChecker checker(feed, current);
        checker.setTls(server.clientTls());
        checker.setIncludeBeta(beta);
        QSignalSpy spy(&checker, &UpdateChecker::finished);
        checker.check();
        EXPECT_TRUE(spy.wait(30000));
        return spy.isEmpty() ? UpdateChecker::Result{} : spy.at(0).at(0).value<UpdateChecker::Result>();
    }
    LocalHttpsServer server;
};

TEST_F(UpdateCheckerTest, ANewerReleaseOnTheFeedIsReported)
{
    server.respond = [](const LocalHttpsServer::Request& r) {
        if (r.path == "/feed.json")
            return LocalHttpsServer::Response{
                200, R"({"releases": [{"version": "0.4.1", "page": "https://kavio.example/0.4.1"}]})"};
        return LocalHttpsServer::Response{404, "no"};
    };
    const auto result = run(server.url("/feed.json"));
    ASSERT_EQ(result.status, Status::UpdateAvailable) << result.error.toStdString();
    EXPECT_EQ(result.release->version, "0.4.1");
    EXPECT_EQ(result.release->page, QUrl("https://kavio.example/0.4.1"));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].method, "GET");

    EXPECT_EQ(run(server.url("/feed.json"), "0.4.1").status, Status::UpToDate);
}

TEST_F(UpdateCheckerTest, EveryFailureEndsAsFailedAndIsLogged)
{
    server.respond = [this](const LocalHttpsServer::Request& r) {
        if (r.path == "/moved") // to plain http: less safe, not followed
            return LocalHttpsServer::Response{302, "", {{"Location", server.url("/feed.json", "http").toEncoded()}}};
        if (r.path == "/huge")
            return LocalHttpsServer::Response{200, QByteArray(UpdateFeed::maximumSize + 100, ' ')};
        if (r.path == "/garbage")
            return LocalHttpsServer::Response{200, "<html>"};
        return LocalHttpsServer::Response{500, "broken"};
    };
    struct Case {
        QUrl feed;
        std::size_t requestsMade;
    };
    const std::vector<Case> cases = {
        {QUrl(), 0},
        {server.url("/feed.json", "http"), 0},
        {server.url("/moved"), 1},
        {server.url("/huge"), 1},
        {server.url("/garbage"), 1},
        {server.url("/error"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feed.toString().toStdString());
        server.requests.clear();
        LogCapture capture;
        const auto result = run(c.feed);
        EXPECT_EQ(result.status, Status::Failed);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(capture.containsError("Can't check for updates"));
        EXPECT_EQ(server.requests.size(), c.requestsMade);
    }
}

TEST_F(UpdateCheckerTest, AnUntrustedCertificateIsAFailure)
{
    server.respond = [](const LocalHttpsServer::Request&) {
        return LocalHttpsServer::Response{200, R"({"releases": []})"};
    };
    UpdateChecker checker(server.url("/feed.json"), "0.1.0"); // the system's authorities only
    QSignalSpy spy(&checker, &UpdateChecker::finished);
    checker.check();
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.at(0).at(0).value<UpdateChecker::Result>().status, Status::Failed);
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(UpdateCheckerTest, AutomaticChecksFollowTheirSettingsKey)
{
    QSettings().remove("SUEnableAutomaticChecks");
    EXPECT_FALSE(AutomaticUpdateChecks::enabled()) << "off while the key was never written";
    AutomaticUpdateChecks::setEnabled(true);
    EXPECT_TRUE(QSettings().value("SUEnableAutomaticChecks", false).toBool());
    AutomaticUpdateChecks::setEnabled(false);
    EXPECT_FALSE(QSettings().value("SUEnableAutomaticChecks", true).toBool());

    server.respond = [](const LocalHttpsServer::Request&) {
        return LocalHttpsServer::Response{200, R"({"releases": []})"};
    };
    UpdateChecker checker(server.url("/feed.json"), "0.1.0");
    checker.setTls(server.clientTls());
    EXPECT_FALSE(checker.checkIfAutomatic());
    // The way to the network is opened for a check, not before.
    EXPECT_FALSE(checker.hasNetwork());
    AutomaticUpdateChecks::setEnabled(true);
    QSignalSpy spy(&checker, &UpdateChecker::finished);
    EXPECT_TRUE(checker.checkIfAutomatic());
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.at(0).at(0).value<UpdateChecker::Result>().status, Status::UpToDate);
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_TRUE(checker.hasNetwork());

    UpdateChecker noFeed(QUrl(), "0.1.0");
    EXPECT_FALSE(noFeed.checkIfAutomatic());
    EXPECT_FALSE(noFeed.hasNetwork());
    QSettings().remove("SUEnableAutomaticChecks");
}

} // namespace
} // namespace kavio::test
