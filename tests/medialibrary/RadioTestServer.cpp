// SPDX-License-Identifier: GPL-3.0-or-later
#include "RadioTestServer.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kavio::test {

namespace {

// Gives radio client tests a local TLS server in a Python child process, and the client options to
// reach it. The RadioTestServer constructor makes certificates through openssl, starts the script
// and reads the port it reports. After that the two sides share files: routes.json carries the
// answers to the server, requests.jsonl brings back what was asked. FakeResolver stands in for DNS
// and can hold lookups back, clientOptions() joins names, port and CA, and waitUntil() runs the
// event loop while the client works.
void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Puts the error output into readAll() as well, so the exception below can quote it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() is also false when the program couldn't be started, so a missing tool
    // throws here too.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + process.readAll().toStdString());
}

QString str(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

} // namespace

RadioTestServer::RadioTestServer()
    : dir_(makeTempDir("radio-server"))
{
    // A CA of this run only, and a server certificate it signed for the
    // names the client connects to.
    const QString openssl = QStringLiteral("openssl");
    // -nodes leaves the key without a passphrase, so nothing stops to prompt for one. This
    // certificate signs itself; the next call only makes a request, which the CA signs further
    // down.
    run(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  str(dir_ / "ca.key"), "-out", str(dir_ / "ca.pem"), "-days", "2", "-subj", "/CN=Kavio Test CA",
                  "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    run(openssl, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  str(dir_ / "server.key"), "-out", str(dir_ / "server.csr"), "-subj", "/CN=localhost"});
    {
        // The block closes the stream, and so flushes the file, before openssl reads it. The names
        // go into subjectAltName because that is where TLS clients look for them.
        std::ofstream ext(dir_ / "server.ext");
        ext << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
               "basicConstraints=CA:FALSE\n"
               "keyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=serverAuth\n";
    }
    run(openssl,
        {"x509", "-req", "-in", str(dir_ / "server.csr"), "-CA", str(dir_ / "ca.pem"), "-CAkey", str(dir_ / "ca.key"),
         "-CAcreateserial", "-out", str(dir_ / "server.pem"), "-days", "2", "-extfile", str(dir_ / "server.ext")});
    {
        std::ifstream in(dir_ / "ca.pem", std::ios::binary);
        ca_ = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // A file that couldn't be opened reads as empty, so this catches that case as well.
    if (!ca_.contains("-----BEGIN CERTIFICATE-----"))
        throw std::runtime_error("can't read the test CA");

    // The routes and an empty log are in place before the server is started with their paths.
    writeRoutes();
    std::ofstream(dir_ / "requests.jsonl").close();
    // The server's errors go straight to the test's own error output, which leaves standard output
    // free for the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("python3"),
                   {str(sourceDir() / "tests/medialibrary/radio_directory_server.py"), "--cert",
                    str(dir_ / "server.pem"), "--key", str(dir_ / "server.key"), "--routes", str(dir_ / "routes.json"),
                    "--log", str(dir_ / "requests.jsonl")});
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("can't start python3");
    // Data may arrive in pieces, so this waits for a whole line. The ten seconds apply to each
    // wait, not to the start as a whole.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(10000))
            throw std::runtime_error("the test server did not start");
    }
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("PORT "))
        throw std::runtime_error("unexpected test server output: " + line.toStdString());
    // "PORT " is five characters long, so "PORT 40123" leaves "40123".
    port_ = line.mid(5).toInt();
}

RadioTestServer::~RadioTestServer()
{
    // Ends the server's standard input and gives it five seconds to exit by itself. If it has to
    // be killed, the second wait lets the process end before the QProcess is destroyed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void RadioTestServer::writeRoutes() const
{
    const auto path = dir_ / "routes.json";
    // Written beside the target and then renamed over it, so a reader finds the old routes or the
    // new ones, not half a file. The inner block closes the stream before the rename.
    const auto temp = dir_ / "routes.json.new";
    {
        std::ofstream out(temp);
        out << routes_.dump();
    }
    std::filesystem::rename(temp, path);
}

void RadioTestServer::setRoute(const std::string& path, nlohmann::json route)
{
    // Replaces any earlier entry for the path whole; nothing of it is merged. The other routes
    // stay and are written out again with it.
    routes_[path] = std::move(route);
    writeRoutes();
}

void RadioTestServer::setJson(const std::string& path, const std::string& body, int status)
{
    // The body is stored as a string and not parsed, so a test can serve malformed JSON. It must
    // be valid UTF-8, or dump() throws.
    setRoute(path, {{"status", status}, {"body", body}});
}

// Reads the whole log again on each call, so the result holds the requests since the server
// started, in log order.
std::vector<nlohmann::json> RadioTestServer::requests() const
{
    std::vector<nlohmann::json> result;
    std::ifstream in(dir_ / "requests.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty())
            result.push_back(nlohmann::json::parse(line));
    }
    return result;
}

// Blocks the calling thread while lookups are held, so release() has to come from another one. The
// mutex covers only the flag: fill the maps before lookups begin.
std::vector<QString> FakeResolver::addresses(const QString& name)
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !held_; });
    }
    const auto it = forward.find(name);
    // An unknown name gives an empty list, not an error.
    return it == forward.end() ? std::vector<QString>{} : it->second;
}

std::optional<QString> FakeResolver::reverseName(const QString& address)
{
    const auto it = reverse.find(address);
    if (it == reverse.end())
        return std::nullopt;
    return it->second;
}

void FakeResolver::hold()
{
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeResolver::release()
{
    {
        // Changed under the lock, so a lookup between testing the flag and going to sleep can't
        // miss the wake-up.
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

// Pass a resolver to keep control of it, for example to hold lookups; null gets a fresh one. The
// two entries set here overwrite its own for the same keys, and its other entries stay.
MLRadioClient::Options clientOptions(const RadioTestServer& server, std::shared_ptr<FakeResolver> resolver)
{
    if (!resolver)
        resolver = std::make_shared<FakeResolver>();
    resolver->forward[QStringLiteral("radio.kavio.test")] = {QStringLiteral("127.0.0.1")};
    resolver->reverse[QStringLiteral("127.0.0.1")] = QStringLiteral("localhost");
    MLRadioClient::Options options;
    options.directory.dnsName = QStringLiteral("radio.kavio.test");
    options.directory.domain = QStringLiteral("localhost");
    options.directory.fallbackHosts = {QStringLiteral("localhost")};
    options.directory.port = server.port();
    options.resolver = std::move(resolver);
    // The CA is made anew for each server, so no system store knows it and the client has to be
    // given it.
    options.tls.extraCaCertificates = server.caCertificate();
    return options;
}

MLRadioClient::Options unreachableDirectory()
{
    MLRadioClient::Options options;
    options.directory.dnsName = QStringLiteral("radio.kavio.test");
    options.directory.domain = QStringLiteral("localhost");
    options.directory.fallbackHosts = {QStringLiteral("localhost")};
    options.directory.port = 1;
    // Without entries the resolver finds no address, which leaves the fallback host at port 1,
    // where no listener is expected.
    options.resolver = std::make_shared<FakeResolver>();
    return options;
}

// Needs a thread that can run Qt timers. Both timers share it with done(), so a slow condition
// also delays the deadline.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Completions arrive as events; after each batch the condition is
    // looked at again.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    deadline.start(timeoutMs);
    loop.exec();
    // Asks once more instead of reporting which timer fired, so a condition met right at the
    // deadline still counts.
    return done();
}

nlohmann::json stationJson(int index)
{
    char uuid[40];
    // Two hex digits complete the 36 characters: index 10 ends in "0a". The mask keeps it at two,
    // so 256 repeats the id of 0.
    std::snprintf(uuid, sizeof(uuid), "9617a958-0601-11e8-ae97-52543be04c%02x", index & 0xff);
    // Votes fall as the index rises (station 0 has 1000, station 3 has 997), so index order is
    // also the order by most votes.
    return {{"changeuuid", "01234567-0123-0123-0123-0123456789ab"},
            {"stationuuid", uuid},
            {"name", "Station " + std::to_string(index)},
            {"url", "http://stream" + std::to_string(index) + ".example.org/live"},
            {"url_resolved", "http://stream.example.org/resolved"},
            {"homepage", "https://station" + std::to_string(index) + ".example.org/"},
            {"favicon", ""},
            {"tags", "jazz,blues"},
            {"country", "Austria"},
            {"countrycode", "AT"},
            {"language", "german"},
            {"votes", 1000 - index},
            {"codec", "MP3"},
            {"bitrate", 128},
            {"lastcheckok", 1}};
}

} // namespace kavio::test
