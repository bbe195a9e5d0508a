// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLRadioClient.h"
#include "medialibrary/MLRadioResolver.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavio::test {

// A stand-in for the radio directory on 127.0.0.1: an HTTPS server (Python's
// http.server) with a certificate from a CA made for this test run. Routes
// are set per path ("/json/countries") as JSON objects, see the script.
class RadioTestServer {
public:
    RadioTestServer();
    ~RadioTestServer();

    int port() const { return port_; }
    // The test CA's certificate (PEM).
    const QByteArray& caCertificate() const { return ca_; }

    // What `path` answers from now on.
    void setRoute(const std::string& path, nlohmann::json route);
    void setJson(const std::string& path, const std::string& body, int status = 200);
    // Every request received so far, oldest first.
    std::vector<nlohmann::json> requests() const;

private:
    void writeRoutes() const;

    std::filesystem::path dir_;
    QProcess process_;
    int port_ = 0;
    QByteArray ca_;
    nlohmann::json routes_ = nlohmann::json::object();
};

// A resolver that answers from tables, and can hold its forward look-up
// until the test releases it.
class FakeResolver : public MLRadioResolver {
public:
    std::map<QString, std::vector<QString>> forward;
    std::map<QString, QString> reverse; // address text -> name

    std::vector<QString> addresses(const QString& name) override;
    std::optional<QString> reverseName(const QString& address) override;

    // Until release() is called, addresses() waits.
    void hold();
    void release();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
};

// Options that reach `server`: the directory's name resolves (through a fake
// resolver) to 127.0.0.1, whose name is "localhost", and the test's CA is
// trusted.
MLRadioClient::Options clientOptions(const RadioTestServer& server, std::shared_ptr<FakeResolver> resolver = {});

// Options for a client that must never leave this machine (a pane built by
// code under test that isn't about the directory): nothing resolves, and the
// fallback server is a closed port on 127.0.0.1, so every request fails at
// once.
MLRadioClient::Options unreachableDirectory();

// Runs the event loop until `done` is true or `timeoutMs` has passed.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000);

// A station as the directory sends it, with keys to change or remove.
nlohmann::json stationJson(int index);

} // namespace kavio::test
