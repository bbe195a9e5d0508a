// SPDX-License-Identifier: GPL-3.0-or-later
#include "RadioTestServer.h"

#include "foundation/Bundle.h"
#include "medialibrary/MLRadioClient.h"
#include "platform/log/Logger.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace kavio {
namespace {

using nlohmann::json;
using test::RadioTestServer;
using test::stationJson;
using test::waitUntil;

// One server per test program run; every test sets the routes it uses.
class MLRadioClientTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The server's request log also
    // carries over between tests, so tests that count requests compare with a number taken
    // beforehand.
    static void SetUpTestSuite() { server_ = new RadioTestServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    // Makes a client whose loading window calls are counted in the fixture. GoogleTest builds a
    // new fixture per test, so the counters start at 0. The callbacks keep `this`, so a client
    // must not outlive its test.
    std::unique_ptr<MLRadioClient> makeClient(MLRadioClient::Options options)
    {
        auto client = std::make_unique<MLRadioClient>(std::move(options));
        client->showLoadingWindow = [this] { ++shown_; };
        client->hideLoadingWindow = [this] { ++hidden_; };
        return client;
    }
    std::unique_ptr<MLRadioClient> makeClient() { return makeClient(test::clientOptions(*server_)); }
    // A client whose loading window would show only after a long wait, for
    // tests that check a quick answer never asks for it.
    std::unique_ptr<MLRadioClient> makePatientClient()
    {
        auto options = test::clientOptions(*server_);
        // Twenty seconds is far beyond what these requests should take, so a `shown_` of 0 at the
        // end means that the answer came before the window was due.
        options.loadingDelayMs = 20000;
        return makeClient(options);
    }

    // Runs a countries request to its end.
    std::optional<std::vector<MLRadioCountryModel>> countries(MLRadioClient& client)
    {
        std::optional<std::vector<MLRadioCountryModel>> result;
        client.fetchCountries([&](std::vector<MLRadioCountryModel> list) { result = std::move(list); });
        waitUntil([&] { return result.has_value(); });
        return result;
    }
    std::optional<std::vector<MLRadioStationModel>> topVoted(MLRadioClient& client)
    {
        std::optional<std::vector<MLRadioStationModel>> result;
        client.fetchTopVotedStations([&](std::vector<MLRadioStationModel> list) { result = std::move(list); });
        waitUntil([&] { return result.has_value(); });
        return result;
    }

    // Waits up to ten seconds for the client to find its server. The spy is set up before
    // hasServer() is asked, so a signal sent in between is not missed, and a server already known
    // returns at once.
    static bool serverKnown(MLRadioClient& client)
    {
        QSignalSpy resolved(&client, &MLRadioClient::serverResolved);
        return client.hasServer() || resolved.wait(10000);
    }

    static RadioTestServer* server_;
    int shown_ = 0;
    // Counts hide calls. Starting a request makes one and ending it makes another, so a single
    // finished request gives 2, and tests looking at the end alone take the count after the start.
    int hidden_ = 0;
};

RadioTestServer* MLRadioClientTest::server_ = nullptr;

// Two countries, so a size of 2 shows that the whole body was read.
const char* countriesBody = R"([{"name":"Austria","iso_3166_1":"AT","stationcount":412},
                                {"name":"Germany","iso_3166_1":"DE","stationcount":5000}])";

// Follows one plain request from the client to the server's log and back. It must cause exactly
// one logged request, carry the client's headers, keep the order of the answer and log no error.
TEST_F(MLRadioClientTest, FetchesCountriesWithTheClientsHeaders)
{
    server_->setJson("/json/countries", countriesBody);
    auto client = makePatientClient();
    const auto before = server_->requests().size();
    test::LogCapture capture;
    const auto list = countries(*client);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(1), (MLRadioCountryModel{"Germany", "DE", 5000}));
    // Checked after the answer, because the address depends on the server having been found.
    EXPECT_EQ(client->baseURL(), QString("https://localhost:%1/json").arg(server_->port()));

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), before + 1);
    const json& request = requests.back();
    EXPECT_EQ(request["method"], "GET");
    EXPECT_EQ(request["path"], "/json/countries");
    EXPECT_EQ(request["headers"]["user-agent"], "Kavio/" + Bundle::shortVersion().toStdString());
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    for (const auto& entry : capture.entries())
        EXPECT_NE(entry.level, Logger::Level::Error) << entry.message;
    EXPECT_EQ(shown_, 0);
    // Once when the request starts (ending any earlier one), once when it ends.
    EXPECT_EQ(hidden_, 2);
}

// A station with an unusable stream URL is left out on its own, without failing the list. Of four
// stations the second has a file URL, so 1, 3 and 4 remain in order and the https one is at index
// 2.
TEST_F(MLRadioClientTest, TopVotedStationsLeaveOutStreamsThatAreNotHttp)
{
    json stations = json::array({stationJson(1), stationJson(2), stationJson(3), stationJson(4)});
    stations[1]["url"] = "file:///etc/passwd";
    stations[3]["url"] = "https://secure.example.org/live.aac";
    // The query is part of the route's key, so a client asking with another limit would not get
    // this answer.
    server_->setJson("/json/stations/topvote?limit=100", stations.dump());
    auto client = makeClient();
    test::LogCapture capture;
    const auto list = topVoted(*client);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ(list->at(0).name, "Station 1");
    EXPECT_EQ(list->at(1).name, "Station 3");
    EXPECT_EQ(list->at(2).url, "https://secure.example.org/live.aac");
    EXPECT_TRUE(capture.contains("Skipped 1 stations whose stream URL is not http or https"));
    EXPECT_EQ(server_->requests().back()["path"], "/json/stations/topvote?limit=100");
}

// The name is optional while the country is a plain string, and they differ when empty: a set but
// empty name is sent as "", whereas an unset name or an empty country leaves its key out.
// `hidebroken` is in all four bodies, as the string "true" and not as a boolean.
TEST_F(MLRadioClientTest, SearchSendsOnlyTheKeysThatApply)
{
    server_->setJson("/json/stations/search", json::array({stationJson(9)}).dump());
    struct Case {
        std::optional<QString> name;
        QString country;
        json body;
    };
    const std::vector<Case> cases = {
        {QString(""), "", {{"hidebroken", "true"}, {"name", ""}}},
        {std::nullopt, "Germany", {{"hidebroken", "true"}, {"country", "Germany"}}},
        {QString("jazz \"fm\" \u00e9"),
         "Austria",
         {{"hidebroken", "true"}, {"name", "jazz \"fm\" \u00e9"}, {"country", "Austria"}}},
        {std::nullopt, "", {{"hidebroken", "true"}}},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        std::optional<std::vector<MLRadioStationModel>> result;
        client->searchStations(c.name, c.country, [&](std::vector<MLRadioStationModel> list) { result = list; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        ASSERT_EQ(result->size(), 1u);
        const json request = server_->requests().back();
        EXPECT_EQ(request["method"], "POST");
        EXPECT_EQ(request["path"], "/json/stations/search");
        EXPECT_EQ(request["headers"]["content-type"], "application/json");
        // Compares parsed JSON, so the order of keys and the way quotes and the accented letter
        // are escaped don't matter.
        EXPECT_EQ(json::parse(request["body"].get<std::string>()), c.body);
    }
}

// A failed request still calls back, with an empty list, so callers need no separate error path.
// One bad field rejects the whole answer, even if other stations in it are good. The log is what
// tells a failure from a list that really is empty.
TEST_F(MLRadioClientTest, EveryBadAnswerIsAnEmptyListAndALoggedError)
{
    json badUuid = json::array({stationJson(1), stationJson(2)});
    // The second station is the broken one, so the error must name index [1], and the good station
    // before it must not be delivered.
    badUuid[1]["stationuuid"] = "not-a-uuid";
    json nullHomepage = json::array({stationJson(1)});
    nullHomepage[0]["homepage"] = nullptr;
    json fraction = json::array({stationJson(1)});
    // A fractional count is an error and is not rounded. In the same way the bitrate below is
    // refused as a string although "128" looks like a number.
    fraction[0]["votes"] = 12.5;
    json stringBitrate = json::array({stationJson(1)});
    stringBitrate[0]["bitrate"] = "128";
    struct Case {
        const char* what;
        json route;
        // Part of the expected log message. For the object case just the prefix is compared, as no
        // station or field can be named there.
        const char* error;
    };
    // The 404 case has the body "[]", which would parse as a valid empty list. It thus shows that
    // the status is enough to fail the request.
    const std::vector<Case> cases = {
        {"empty body", {{"status", 200}, {"body", ""}}, "Parse error: the body is empty"},
        {"404", {{"status", 404}, {"body", "[]"}}, "HTTP Error: 404"},
        {"500", {{"status", 500}, {"body", "Internal error"}}, "HTTP Error: 500"},
        {"not JSON",
         {{"status", 200}, {"body", "<html>maintenance</html>"}, {"contentType", "text/html"}},
         "Parse error: the body is not JSON"},
        {"object instead of array", {{"status", 200}, {"body", R"({"error":"x"})"}}, "Parse error:"},
        {"malformed UUID", {{"status", 200}, {"body", badUuid.dump()}}, "Parse error: [1].stationuuid"},
        {"null homepage", {{"status", 200}, {"body", nullHomepage.dump()}}, "Parse error: [0].homepage"},
        {"12.5 votes", {{"status", 200}, {"body", fraction.dump()}}, "Parse error: [0].votes"},
        {"string bitrate", {{"status", 200}, {"body", stringBitrate.dump()}}, "Parse error: [0].bitrate"},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        server_->setRoute("/json/stations/topvote?limit=100", c.route);
        // A new capture per case keeps an error logged by an earlier case from satisfying this
        // one.
        test::LogCapture capture;
        const auto list = topVoted(*client);
        ASSERT_TRUE(list) << c.what;
        EXPECT_TRUE(list->empty()) << c.what;
        EXPECT_TRUE(capture.containsError(c.error)) << c.what;
    }

    // The counterpart to the cases above: a valid empty array gives the same empty list but must
    // log no error.
    server_->setJson("/json/stations/topvote?limit=100", "[]");
    test::LogCapture capture;
    const auto list = topVoted(*client);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    for (const auto& entry : capture.entries())
        EXPECT_NE(entry.level, Logger::Level::Error) << entry.message;
}

// An answer that stops arriving must end the request instead of leaving it open. It then ends like
// other failures: an empty list, a logged error and the second hide call.
TEST_F(MLRadioClientTest, StalledAnswerFailsAfterTheTransferTimeout)
{
    // The body breaks off inside a string, so it could not pass as a complete answer even if the
    // client tried to parse it.
    server_->setRoute("/json/countries", {{"mode", "stall"}, {"body", R"([{"name":"Aus)"}});
    auto options = test::clientOptions(*server_);
    // A short limit keeps the test quick. The same number has to appear in the error message
    // checked below.
    options.transferTimeoutMs = 600;
    options.loadingDelayMs = 20000;
    auto client = makeClient(options);
    test::LogCapture capture;
    const auto list = countries(*client);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(hidden_, 2) << "the failed request ends its loading step";
    EXPECT_TRUE(capture.containsError("No data received for 600 ms"));
}

// Looks at a request as built, without sending it. makeRequest() gives nothing until a server is
// known, since the address is made from it, and also gives nothing for a path that makes no valid
// URL.
TEST_F(MLRadioClientTest, DefaultRequestsCarryTheTenSecondTransferTimeout)
{
    MLRadioClient::Options options = test::clientOptions(*server_);
    auto client = makeClient(options);
    EXPECT_FALSE(client->makeRequest("/countries", "GET")) << "no server is known yet";
    ASSERT_TRUE(serverKnown(*client));
    const auto request = client->makeRequest("/countries", "GET");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->transferTimeoutMs, 10000);
    EXPECT_EQ(request->url.toString(), QString("https://localhost:%1/json/countries").arg(server_->port()));
    EXPECT_EQ(request->header("User-Agent"), "Kavio/" + Bundle::shortVersion().toUtf8());
    EXPECT_EQ(request->header("Content-Type"), "application/json");
    // A raw space is not allowed in a URL and, in the next line, "%zz" is no percent escape
    // because z is not a hex digit. Both are refused instead of being repaired.
    EXPECT_FALSE(client->makeRequest("/stations/search?name=a b", "GET"));
    EXPECT_FALSE(client->makeRequest("/x%zz", "GET"));

    // A request for a path that makes no URL fails at once with "Invalid URL".
    test::LogCapture capture;
    // Starts with a value on purpose: an empty optional afterwards proves that the callback wrote
    // it.
    std::optional<MLRadioVoteModel> answer{MLRadioVoteModel{true, "untouched"}};
    bool called = false;
    client->get("/vote/a b", [&](std::optional<MLRadioVoteModel> a) {
        called = true;
        answer = a;
    });
    // Checked with no event loop run in between, so the callback must have been called from within
    // get() itself.
    EXPECT_TRUE(called);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(capture.containsError("Invalid URL"));
}

TEST_F(MLRadioClientTest, SlowAnswerAsksForTheLoadingWindowOnce)
{
    // The server holds the answer until the loading window has been asked
    // for, so the request is slow however fast the machine is.
    server_->setRoute("/json/countries", {{"hold", true}, {"body", countriesBody}});
    auto client = makeClient();
    std::optional<std::vector<MLRadioCountryModel>> result;
    client->fetchCountries([&](std::vector<MLRadioCountryModel> list) { result = std::move(list); });
    ASSERT_TRUE(waitUntil([&] { return shown_ > 0; }));
    // Taken while the request is still waiting, so the hide call made at its start is already
    // counted and the end adds exactly one.
    const int hiddenBefore = hidden_;
    // Setting the route again releases the held answer. The wait above has to come first, or the
    // answer could arrive before the loading window was asked for.
    server_->setJson("/json/countries", countriesBody);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->size(), 2u);
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(hidden_, hiddenBefore + 1);
}

// The body limit must work both when the size is announced and when it shows only as data arrives.
// It is inclusive: a body of exactly the limit passes and one byte more fails. A refused answer
// gives an empty list and a logged error.
TEST_F(MLRadioClientTest, OversizedAnswersAreRefused)
{
    struct Case {
        const char* what;
        json route;
        qint64 limit;
        bool accepted;
    };
    const std::string fits = json::array({stationJson(1)}).dump();
    // 17 MiB is 17,825,792 bytes against a cap of 16,777,216. In the first case the body is a
    // single "[", so it has to be refused for its declared length; the second has no length, so
    // the bytes must be counted as they come.
    const std::vector<Case> cases = {
        {"declared beyond the default cap",
         {{"mode", "declared-huge"}, {"size", 17 * 1024 * 1024}, {"body", "["}},
         16 * 1024 * 1024,
         false},
        {"streamed beyond the default cap without a length",
         {{"mode", "stream"}, {"size", 17 * 1024 * 1024}, {"body", "x"}},
         16 * 1024 * 1024,
         false},
        {"just within a small cap", {{"body", fits}}, static_cast<qint64>(fits.size()), true},
        {"one byte beyond a small cap", {{"body", fits}}, static_cast<qint64>(fits.size()) - 1, false},
    };
    for (const Case& c : cases) {
        server_->setRoute("/json/stations/topvote?limit=100", c.route);
        auto options = test::clientOptions(*server_);
        options.maxBodyBytes = c.limit;
        auto client = makeClient(options);
        test::LogCapture capture;
        const auto list = topVoted(*client);
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(list->size(), c.accepted ? 1u : 0u) << c.what;
        // Compares two truth values: the error has to be there for a refused answer and has to be
        // missing for an accepted one.
        EXPECT_EQ(capture.containsError("Answer larger than"), !c.accepted) << c.what;
    }
}

TEST_F(MLRadioClientTest, UntrustedCertificateFailsTheRequest)
{
    server_->setJson("/json/countries", countriesBody);
    auto options = test::clientOptions(*server_);
    // Without the extra authority the test server's certificate can't be verified, so the TLS
    // handshake has to fail. The route is set and would answer, which leaves the certificate as
    // the cause.
    options.tls.extraCaCertificates.clear();
    auto client = makeClient(options);
    const auto before = server_->requests().size();
    test::LogCapture capture;
    const auto list = countries(*client);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(server_->requests().size(), before) << "nothing may be sent to an unverified server";
    const auto entries = capture.entries();
    // Looks at level and category, not at the message, so the test doesn't depend on how the TLS
    // error is worded.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) {
        return e.level == Logger::Level::Error && e.category == "MLRadioClient";
    }));
}

// The client runs one list request at a time, and a new one replaces the old. The replaced request
// stays silent, unlike a canceled one, so its late answer can't overwrite newer results.
TEST_F(MLRadioClientTest, NewerRequestSupersedesTheOneInFlight)
{
    // The countries answer is held until the newer request has ended.
    server_->setRoute("/json/countries", {{"hold", true}, {"body", countriesBody}});
    server_->setJson("/json/stations/topvote?limit=100", json::array({stationJson(1)}).dump());
    auto client = makePatientClient();
    int countriesCalls = 0;
    client->fetchCountries([&](std::vector<MLRadioCountryModel>) { ++countriesCalls; });
    ASSERT_TRUE(serverKnown(*client));
    // Waits until the server has the countries request, so the newer request interrupts one that
    // was really sent and not one still waiting for a server. The empty check must come first, as
    // back() on an empty list is undefined.
    ASSERT_TRUE(waitUntil([&] {
        const auto r = server_->requests();
        return !r.empty() && r.back()["path"] == "/json/countries";
    }));
    const auto list = topVoted(*client);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);
    // The superseded request was aborted: it calls nothing, not even with
    // an empty list.
    EXPECT_EQ(countriesCalls, 0);
    EXPECT_EQ(shown_, 0);
    server_->setJson("/json/countries", countriesBody); // lets the held answer go
}

// Canceling ends the request for its caller as well: the callback gets an empty list and the log
// gets an error. That is the difference from a request replaced by a newer one.
TEST_F(MLRadioClientTest, CancelDeliversAnEmptyList)
{
    server_->setRoute("/json/countries", {{"hold", true}, {"body", countriesBody}});
    auto client = makeClient();
    std::optional<std::vector<MLRadioCountryModel>> result;
    client->fetchCountries([&](std::vector<MLRadioCountryModel> list) { result = std::move(list); });
    ASSERT_TRUE(serverKnown(*client));
    test::LogCapture capture;
    const int hiddenBefore = hidden_;
    client->cancel();
    // The hide call has to happen within cancel(), before events are processed. The empty list may
    // come later, so the test waits for it.
    EXPECT_EQ(hidden_, hiddenBefore + 1);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->empty());
    EXPECT_TRUE(capture.containsError("Operation canceled"));
    server_->setJson("/json/countries", countriesBody);
}

// The vote callback reports refusals only. An accepted vote is just logged, and an answer without
// an "ok" key or with an HTTP error doesn't reach the callback either.
TEST_F(MLRadioClientTest, VotesAndClicks)
{
    // Given in upper case with braces, while the id in the next line is lower case without them.
    // The paths checked below thus show that the client converts the id to the form used in the
    // URL.
    const QUuid station = QUuid::fromString(QStringLiteral("{9617A958-0601-11E8-AE97-52543BE04C01}"));
    const std::string id = "9617a958-0601-11e8-ae97-52543be04c01";
    auto client = makeClient();

    struct Case {
        const char* what;
        std::string body;
        bool refusedCalled;
    };
    const std::vector<Case> cases = {
        {"accepted", R"({"ok":true,"message":"voted for station successfully"})", false},
        {"refused", R"({"ok":false,"message":"you are voting for the same station too often"})", true},
        {"no ok key", R"({"message":"x"})", false},
    };
    for (const Case& c : cases) {
        server_->setJson("/json/vote/" + id, c.body);
        const auto before = server_->requests().size();
        test::LogCapture capture;
        // The outer optional records whether the callback ran at all; the inner one is the
        // message, which may be missing even when it ran.
        std::optional<std::pair<bool, std::optional<QString>>> refused;
        client->vote(station, [&](bool ok, std::optional<QString> message) { refused.emplace(ok, message); });
        ASSERT_TRUE(waitUntil([&] { return server_->requests().size() > before; })) << c.what;
        // The answer is logged (or refused) once it has been read.
        ASSERT_TRUE(waitUntil([&] { return capture.contains("Radio vote result") || capture.contains("Parse error"); }))
            << c.what;
        EXPECT_EQ(refused.has_value(), c.refusedCalled) << c.what;
        if (refused) {
            EXPECT_FALSE(refused->first);
            EXPECT_EQ(refused->second, QString("you are voting for the same station too often"));
        }
        EXPECT_EQ(server_->requests().back()["path"], "/json/vote/" + id);
    }

    server_->setJson("/json/url/" + id, R"({"ok":true,"message":"retrieved station url","url":"http://x/"})");
    test::LogCapture capture;
    client->click(station);
    ASSERT_TRUE(waitUntil([&] { return capture.contains("Radio click result: retrieved station url"); }));
    EXPECT_EQ(server_->requests().back()["path"], "/json/url/" + id);
    EXPECT_EQ(server_->requests().back()["headers"]["user-agent"], "Kavio/" + Bundle::shortVersion().toStdString());

    // A failed vote (here a 404) calls nothing.
    server_->setJson("/json/vote/" + id, "{}", 404);
    bool called = false;
    client->vote(station, [&](bool, std::optional<QString>) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return capture.containsError("HTTP Error: 404"); }));
    EXPECT_FALSE(called);
}

// Requests made before a server is known are kept and sent once it has been found. A click does
// not replace the waiting countries request: both go out, which makes the two extra requests
// counted at the end.
TEST_F(MLRadioClientTest, RequestsMadeBeforeDiscoveryWaitForIt)
{
    server_->setJson("/json/countries", countriesBody);
    server_->setJson("/json/url/9617a958-0601-11e8-ae97-52543be04c01", R"({"ok":true,"message":"clicked"})");
    auto resolver = std::make_shared<test::FakeResolver>();
    // Must come before the client is made, because the client starts looking for its server on
    // construction.
    resolver->hold();
    auto client = makeClient(test::clientOptions(*server_, resolver));
    const auto before = server_->requests().size();
    std::optional<std::vector<MLRadioCountryModel>> result;
    test::LogCapture capture;
    client->fetchCountries([&](std::vector<MLRadioCountryModel> list) { result = std::move(list); });
    client->click(QUuid::fromString(QStringLiteral("9617a958-0601-11e8-ae97-52543be04c01")));
    // Nothing can go out while the resolver has not answered.
    QSignalSpy resolved(client.get(), &MLRadioClient::serverResolved);
    // The wait keeps the event loop running for 300 ms, so a request that did not wait for the
    // resolver would have had time to go out.
    EXPECT_FALSE(resolved.wait(300));
    EXPECT_FALSE(client->hasServer());
    EXPECT_FALSE(result);
    EXPECT_EQ(server_->requests().size(), before);
    resolver->release();
    ASSERT_TRUE(waitUntil([&] { return result.has_value() && capture.contains("Radio click result: clicked"); }));
    EXPECT_EQ(result->size(), 2u);
    EXPECT_EQ(server_->requests().size(), before + 2);
}

// A name found by reverse lookup counts only if it lies in the directory's domain. Here it
// doesn't, so it is logged and ignored, and the client uses the fallback host and still gets its
// list.
TEST_F(MLRadioClientTest, ForgedReverseNameNeverChoosesTheServer)
{
    auto resolver = std::make_shared<test::FakeResolver>();
    auto options = test::clientOptions(*server_, resolver);
    // The name begins with "localhost", the right host, but ends in a different domain. Comparing
    // just the beginning of the name would let it through.
    resolver->reverse["127.0.0.1"] = "localhost.evil.example.org";
    options.directory.fallbackHosts = {"localhost"};
    server_->setJson("/json/countries", countriesBody);
    // Discovery logs from its own thread as soon as the client is made, so
    // the capture must be in place before.
    test::LogCapture capture;
    auto client = makeClient(options);
    const auto list = countries(*client);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(client->baseURL(), QString("https://localhost:%1/json").arg(server_->port()));
    EXPECT_TRUE(capture.contains("Ignored server name outside the directory's domain: localhost.evil.example.org"));
}

// Destroying the client must drop its pending callbacks, since what they refer to may be gone by
// then. The flag lives outside the block so that it can be checked after the client has ended.
TEST_F(MLRadioClientTest, DestroyedClientCallsNothing)
{
    server_->setRoute("/json/countries", {{"delay", 0.3}, {"body", countriesBody}});
    bool called = false;
    {
        auto client = makeClient();
        client->fetchCountries([&](std::vector<MLRadioCountryModel>) { called = true; });
        QSignalSpy resolved(client.get(), &MLRadioClient::serverResolved);
        // Waits for the server to be known, so the client is destroyed with a request under way
        // rather than one still waiting for discovery. The 0.3 s delay of the route keeps the
        // answer from arriving right away.
        ASSERT_TRUE(client->hasServer() || resolved.wait(10000));
    }
    // Runs what is still queued after the destruction; a callback left in the queue would set the
    // flag here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace kavio
