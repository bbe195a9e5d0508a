// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HttpClient.h"
#include "platform/NetworkModule.h"

#include "platform/LocalHttpsServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << "the local https server could not be started";
        server.respond = [](const LocalHttpsServer::Request&) { return LocalHttpsServer::Response{200, "fine"}; };
    }
    // Builds a new request each time, with the TLS settings the server hands out for its clients,
    // so tests can send several without sharing state.
    HttpRequest request() const
    {
        HttpRequest r;
        r.url = server.url("/x");
        r.tls = server.clientTls();
        return r;
    }
    LocalHttpsServer server;
};

TEST_F(HttpClientTest, TheModuleBesideTheProgramIsFoundAndAnswers)
{
    // Test programs run from the build tree's bin folder, as the program
    // does: the module is in the private library folder beside it.
    const fs::path expected = binaryDir() / KAVIO_PRIVATE_LIB_SUBDIR / kNetworkModuleFile;
    // Both paths are compared with links resolved. The weak form also accepts a path that doesn't
    // exist, so a missing module shows up as a failed check and not as an exception.
    EXPECT_EQ(fs::weakly_canonical(NetworkModule::path()), fs::weakly_canonical(expected));
    ASSERT_TRUE(fs::is_regular_file(expected));

    HttpClient client;
    EXPECT_FALSE(client.isOpen()) << "nothing is loaded before a request";
    std::optional<HttpResponse> response;
    client.send(request(), [&](HttpResponse r) { response = std::move(r); });
    EXPECT_FALSE(response) << "never answered from within send";
    // The answer is delivered by the event loop, which qWaitFor keeps running while it waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return response.has_value(); }, 30000));
    EXPECT_EQ(response->error, HttpResponse::Error::None) << response->errorText.toStdString();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "fine");
    EXPECT_TRUE(client.isOpen());
    EXPECT_TRUE(NetworkModule::loaded());
}

TEST_F(HttpClientTest, CancelledAndDestroyedRequestsCallNothing)
{
    int calls = 0;
    auto client = std::make_unique<HttpClient>();
    // The id returned by send is cancelled at once, before the event loop has had a turn.
    client->cancel(client->send(request(), [&](HttpResponse) { ++calls; })); // before it went out
    client->send(request(), [&](HttpResponse) { ++calls; });
    // Destroyed once the server has had the request (its answer may be on
    // its way or arrived, unread).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.empty(); }, 30000));
    client.reset();
    // A later request's answer: the event loop has run past whatever the
    // ended ones could have called.
    HttpClient later;
    std::optional<HttpResponse> answer;
    later.send(request(), [&](HttpResponse r) { answer = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000));
    EXPECT_EQ(answer->body, "fine");
    // Covers both ended requests: neither the cancelled one nor the one whose client was destroyed
    // may call back.
    EXPECT_EQ(calls, 0);
}

// Every way the module can be unusable: each request then fails with the
// logged reason, from the event loop, and nothing is sent.
TEST_F(HttpClientTest, AMissingOrWrongModuleFailsEveryRequestWithALoggedError)
{
    const fs::path dir = makeTempDir("netmodule");
    const fs::path text = dir / "text.so";
    std::ofstream(text) << "no library\n";
    const fs::path fifo = dir / "fifo.so";
    // Opening a FIFO for reading normally blocks until a writer appears, and here none ever does.
    // The file's type therefore has to be checked before opening, or the test would hang; the link
    // shows that the check follows links.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path linkToFifo = dir / "link.so";
    fs::create_symlink(fifo, linkToFifo);
    struct Case {
        const char* what;
        std::string file;
        // A piece of text the log must contain. For the text file this is just its name.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"missing", (dir / "none.so").string(), "not found"},
        {"not a library", text.string(), "text.so"},
        {"a FIFO", fifo.string(), "not a regular file"},
        {"a link to a FIFO", linkToFifo.string(), "not a regular file"},
        {"another version", KAVIO_STALE_NETWORK_MODULE, "not the network module of this version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        HttpClient client([&c] { return NetworkModule::open(c.file); });
        std::vector<HttpResponse> responses;
        // Two requests, because the failure has to be given to each one and not only to the first
        // that tried to load the module.
        for (int i = 0; i < 2; ++i)
            client.send(request(), [&](HttpResponse r) { responses.push_back(std::move(r)); });
        // Cancelled before the failure is delivered, so it must stay silent even though the other
        // two are answered.
        const uint64_t cancelled = client.send(request(), [&](HttpResponse r) { responses.push_back(std::move(r)); });
        client.cancel(cancelled);
        EXPECT_TRUE(responses.empty()) << "never answered from within send";
        ASSERT_TRUE(QTest::qWaitFor([&] { return responses.size() >= 2; }, 30000));
        // The wait above ends as soon as two answers are in. One more turn of the event loop lets
        // a wrong third one arrive before the count is checked.
        QTest::qWait(0);
        EXPECT_EQ(responses.size(), 2u) << "the cancelled request is not answered";
        for (const HttpResponse& r : responses) {
            EXPECT_EQ(r.error, HttpResponse::Error::Unavailable);
            // No server was reached, so there is no HTTP status to report.
            EXPECT_EQ(r.status, -1);
            EXPECT_FALSE(r.errorText.isEmpty());
        }
        EXPECT_FALSE(client.isOpen());
        EXPECT_TRUE(capture.containsError("Can't load the network module")) << c.what;
        EXPECT_TRUE(capture.contains(c.reason)) << c.what;
        EXPECT_TRUE(server.requests.empty());
    }
}

} // namespace
} // namespace kavio::test
