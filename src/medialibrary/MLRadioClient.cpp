// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioClient.h"

#include "platform/log/Logger.h"
#include "foundation/Bundle.h"
#include "medialibrary/MLRadioDecoder.h"
#include "medialibrary/MLRadioDnsHelper.h"
#include "medialibrary/MLRadioSystemResolver.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/QtLogText.h"
#include "platform/UtilityPool.h"

#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace kavio {

// Runs the requests of the radio directory over one HttpClient, after a background search for the
// server. useServer ends that search and releases what was held back: the list request in list_
// and the station requests in waiting_. A list request goes through fetchList and startList, its
// answer through answerBody and decodeBody, and then to the completion. Votes and clicks go
// through get, apart from list_ and the loading timer. fail keeps the latest reason in
// lastFailure_, which tellListFailed passes on right before a list completion gets its empty
// result.
const Logger MLRadioClient::logger_{"MLRadioClient"};

// The list request in flight, or waiting for discovery.
struct MLRadioClient::ListRequest {
    QString path;
    QByteArray method;
    QByteArray body;
    BodyHandler handler;
    // Zero also tells useServer that the request still has to start, and tells supersedeList and
    // cancel that there is nothing to cancel in http_.
    uint64_t request = 0; // 0 until sent
};

// Lets the discovery thread's answer reach the client only while it lives.
struct MLRadioClient::Token {
    // Valid as long as the token can be locked on the main thread, where the client is also
    // destroyed; no destruction can come between the lock and the use.
    MLRadioClient* client;
};

MLRadioClient::MLRadioClient(QObject* parent)
    : MLRadioClient(Options{}, parent)
{
}

MLRadioClient::MLRadioClient(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , userAgent_(QStringLiteral("Kavio/") + Bundle::shortVersion())
    , loadingTimer_(new QTimer(this))
    , token_(std::make_shared<Token>(Token{this}))
{
    if (!options_.resolver)
        options_.resolver = std::make_shared<MLRadioSystemResolver>();
    loadingTimer_->setSingleShot(true);
    loadingTimer_->setInterval(options_.loadingDelayMs);
    connect(loadingTimer_, &QTimer::timeout, this, [this] {
        if (showLoadingWindow)
            showLoadingWindow();
    });
    // Must come after the resolver default and the token are in place, because the background task
    // copies both.
    startDiscovery();
}

MLRadioClient::~MLRadioClient()
{
    // From here on a discovery answer still queued for the main thread finds an expired token and
    // is dropped.
    token_.reset();
    // Requests still running end without calling anyone.
    http_.reset();
}

// The task captures copies and a weak token, never the client itself, which may be gone before the
// resolver returns. The result hops back to the main thread, where baseURL_ and the waiting
// requests are used without a lock.
void MLRadioClient::startDiscovery()
{
    std::weak_ptr<Token> token = token_;
    DispatchQueue::utility().async(
        [resolver = options_.resolver, directory = options_.directory, token = std::move(token)] {
            QString url;
            {
                // The resolver may wait for the network for a long time.
                UtilityPool::Blocking blocking;
                const Logger log("MLRadioDnsHelper");
                url = MLRadioDnsHelper::resolveBaseURL(*resolver, directory, log);
            }
            DispatchQueue::main().async([token, url] {
                if (const auto alive = token.lock())
                    alive->client->useServer(url);
            });
        });
}

void MLRadioClient::useServer(const QString& baseURL)
{
    baseURL_ = baseURL;
    // Set before anything is started, since makeRequest gives none and get queues again while it
    // is false. It is set for an empty URL as well; the held requests then fail as invalid instead
    // of waiting forever.
    resolved_ = true;
    // Taken out of the member first, so a callback that runs during the loop can't change the list
    // being walked.
    auto waiting = std::exchange(waiting_, {});
    if (list_ && !list_->request)
        startList();
    for (auto& start : waiting)
        start();
    emit serverResolved(baseURL_);
}

// The check covers the joined URL: with an empty base, "/countries" has neither scheme nor host
// and yields none. Any method other than "POST" is sent as GET.
std::optional<HttpRequest> MLRadioClient::makeRequest(const QString& path, const QByteArray& method) const
{
    if (!resolved_)
        return std::nullopt;
    const QUrl url(baseURL_ + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme() != u"https")
        return std::nullopt;
    HttpRequest request;
    request.url = url;
    request.method = method == "POST" ? HttpRequest::Method::Post : HttpRequest::Method::Get;
    request.transferTimeoutMs = options_.transferTimeoutMs;
    request.maximumBodyBytes = options_.maxBodyBytes;
    request.headers = {{"User-Agent", userAgent_.toUtf8()}, {"Content-Type", "application/json"}};
    request.tls = options_.tls;
    return request;
}

void MLRadioClient::fetchCountries(Countries completion)
{
    fetchList(QStringLiteral("/countries"), "GET", std::nullopt,
              [this, completion = std::move(completion)](std::optional<QByteArray> body) {
                  auto countries = decodeBody<std::vector<MLRadioCountryModel>>(body, MLRadioDecoder::countries);
                  // The reason was already recorded by answerBody or decodeBody, or by whatever
                  // ended the request before it had a body.
                  if (!countries)
                      tellListFailed();
                  if (completion)
                      completion(countries ? std::move(*countries) : std::vector<MLRadioCountryModel>{});
              });
}

namespace {

// Stations whose stream is not http or https are left out: the player must
// not be sent to a local file or any other kind of address by the directory.
std::vector<MLRadioStationModel> playable(std::vector<MLRadioStationModel> stations, const Logger& log)
{
    const auto before = stations.size();
    std::erase_if(stations, [](const MLRadioStationModel& s) { return !MLRadioDecoder::isStreamUrl(s.url); });
    if (const auto skipped = before - stations.size())
        log.info("Skipped %d stations whose stream URL is not http or https", {skipped});
    return stations;
}

} // namespace

void MLRadioClient::fetchTopVotedStations(Stations completion)
{
    fetchList(QStringLiteral("/stations/topvote?limit=100"), "GET", std::nullopt,
              [this, completion = std::move(completion)](std::optional<QByteArray> body) {
                  auto stations = decodeBody<std::vector<MLRadioStationModel>>(body, MLRadioDecoder::stations);
                  if (!stations)
                      tellListFailed();
                  if (completion)
                      completion(stations ? playable(std::move(*stations), logger_)
                                          : std::vector<MLRadioStationModel>{});
              });
}

// Broken stations are always excluded. The name "jazz" with no country gives hidebroken "true" and
// name "jazz"; a present but empty name is still sent, an empty country is not.
std::map<QString, QString> MLRadioClient::searchParams(const std::optional<QString>& name, const QString& country)
{
    std::map<QString, QString> params{{QStringLiteral("hidebroken"), QStringLiteral("true")}};
    if (name)
        params[QStringLiteral("name")] = *name;
    if (!country.isEmpty())
        params[QStringLiteral("country")] = country;
    return params;
}

void MLRadioClient::searchStations(const std::optional<QString>& name, const QString& country, Stations completion)
{
    fetchList(QStringLiteral("/stations/search"), "POST", searchParams(name, country),
              [this, completion = std::move(completion)](std::optional<QByteArray> body) {
                  auto stations = decodeBody<std::vector<MLRadioStationModel>>(body, MLRadioDecoder::stations);
                  if (!stations)
                      tellListFailed();
                  if (completion)
                      completion(stations ? playable(std::move(*stations), logger_)
                                          : std::vector<MLRadioStationModel>{});
              });
}

// Checks the URL and builds the body before superseding, so a request that can't be made leaves
// the one in flight running. In those two cases the handler is called before this method returns;
// otherwise it is called later, or not at all if a newer request takes over.
void MLRadioClient::fetchList(const QString& path, const QByteArray& method,
                              const std::optional<std::map<QString, QString>>& params, BodyHandler handler)
{
    if (resolved_ && !makeRequest(path, method)) {
        fail(QStringLiteral("Invalid URL"));
        handler(std::nullopt);
        return;
    }
    QByteArray body;
    if (method == "POST" && params && !params->empty()) {
        // Turning the object into text throws when a string is not valid UTF-8; the request then
        // ends as a failure instead of an exception reaching the caller.
        try {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, value] : *params)
                object[key.toStdString()] = value.toStdString();
            body = QByteArray::fromStdString(object.dump());
        } catch (const nlohmann::json::exception& e) {
            fail(QStringLiteral("Body processing error: %1").arg(QString::fromUtf8(e.what())));
            handler(std::nullopt);
            return;
        }
    }
    supersedeList();
    list_ = std::make_unique<ListRequest>(ListRequest{path, method, std::move(body), std::move(handler), {}});
    // Started even while the server is unknown, so time spent waiting for discovery counts towards
    // the loading delay.
    loadingTimer_->start();
    if (resolved_)
        startList();
}

// Drops the earlier request together with its handler, which is why its completion is never
// called. A request that was not sent has id 0, and http_ may not exist yet.
void MLRadioClient::supersedeList()
{
    if (auto previous = std::move(list_)) {
        if (previous->request)
            http_->cancel(previous->request);
    }
    stopLoading();
}

// Needs list_ to be set and discovery to have finished. It is reached from fetchList, or from
// useServer for a request that waited.
void MLRadioClient::startList()
{
    auto request = makeRequest(list_->path, list_->method);
    if (!request) {
        fail(QStringLiteral("Invalid URL"));
        // The request leaves list_, and loading stops, before the handler runs. The handler may
        // start another list request, which would otherwise be superseded or lose its timer. The
        // answer path below keeps the same order.
        auto ended = std::move(list_);
        stopLoading();
        ended->handler(std::nullopt);
        return;
    }
    request->body = list_->body;
    list_->request = http().send(*request, [this](HttpResponse response) {
        // A superseded or cancelled request was cancelled with its id, so
        // this is the list request in flight.
        if (!list_)
            return;
        auto ended = std::move(list_);
        auto body = answerBody(std::move(response));
        stopLoading();
        ended->handler(std::move(body));
    });
}

HttpClient& MLRadioClient::http()
{
    if (!http_)
        http_ = std::make_unique<HttpClient>();
    return *http_;
}

// Gives the body only for a 2xx status without a transport error. The order of the checks decides
// which reason is reported: an oversized answer first, then an HTTP status, then the transport. A
// 503 that also timed out is reported as "HTTP Error: 503", a 200 that timed out as a time-out.
std::optional<QByteArray> MLRadioClient::answerBody(HttpResponse response) const
{
    if (response.error == HttpResponse::Error::TooLarge) {
        fail(QStringLiteral("Answer larger than %1 bytes").arg(options_.maxBodyBytes));
        return std::nullopt;
    }
    const int status = response.status;
    const bool success = status >= 200 && status <= 299;
    // Status -1 is held back here so that the transport error, which says more, is reported; the
    // last check catches a -1 that came without one.
    if (status != -1 && !success) {
        fail(QStringLiteral("HTTP Error: %1").arg(status));
        return std::nullopt;
    }
    if (response.error == HttpResponse::Error::TimedOut) {
        fail(QStringLiteral("No data received for %1 ms").arg(options_.transferTimeoutMs));
        return std::nullopt;
    }
    if (response.error != HttpResponse::Error::None) {
        fail(response.errorText);
        return std::nullopt;
    }
    if (!success) {
        fail(QStringLiteral("HTTP Error: %1").arg(status));
        return std::nullopt;
    }
    return std::move(response.body);
}

template <typename T, typename Decode>
std::optional<T> MLRadioClient::decodeBody(const std::optional<QByteArray>& body, Decode&& decode) const
{
    // No new reason is recorded, so the one that explains the missing body is kept.
    if (!body)
        return std::nullopt;
    auto decoded = decode(*body);
    if (!decoded.value)
        fail(QStringLiteral("Parse error: %1").arg(QString::fromStdString(decoded.error)));
    return std::move(decoded.value);
}

void MLRadioClient::get(const QString& path, Answer completion)
{
    if (!resolved_) {
        // Calls get again once useServer has set resolved_, so a request is queued at most once.
        waiting_.push_back(
            [this, path, completion = std::move(completion)]() mutable { get(path, std::move(completion)); });
        return;
    }
    const auto request = makeRequest(path, "GET");
    if (!request) {
        logger_.error("Invalid URL");
        if (completion)
            completion(std::nullopt);
        return;
    }
    // The request id is not kept, so neither cancel nor a newer list request ends this one.
    http().send(*request, [this, completion = std::move(completion)](HttpResponse response) {
        auto answer = decodeBody<MLRadioVoteModel>(answerBody(std::move(response)), MLRadioDecoder::vote);
        if (completion)
            completion(std::move(answer));
    });
}

// An answer that never arrived or could not be decoded is not a refusal: it is logged, and refused
// is not called.
void MLRadioClient::vote(const QUuid& station, VoteRefused refused)
{
    get(QStringLiteral("/vote/") + station.toString(QUuid::WithoutBraces).toLower(),
        [this, refused = std::move(refused)](std::optional<MLRadioVoteModel> answer) {
            if (!answer)
                return;
            logger_.debug("Radio vote result: %@", {answer->message});
            if (!answer->success && refused)
                refused(false, answer->message);
        });
}

void MLRadioClient::click(const QUuid& station)
{
    get(QStringLiteral("/url/") + station.toString(QUuid::WithoutBraces).toLower(),
        [this](std::optional<MLRadioVoteModel> answer) {
            if (answer)
                logger_.debug("Radio click result: %@", {answer->message});
        });
}

// Also ends a request still waiting for discovery: with list_ empty, useServer finds nothing to
// start. Without a list request it only stops the loading step and reports no failure.
void MLRadioClient::cancel()
{
    auto cancelled = std::move(list_);
    if (cancelled && cancelled->request)
        http_->cancel(cancelled->request);
    stopLoading();
    if (!cancelled)
        return;
    fail(QStringLiteral("Operation canceled"));
    // The completion runs later, as that of any other ended request does.
    QMetaObject::invokeMethod(
        this, [handler = std::move(cancelled->handler)] { handler(std::nullopt); }, Qt::QueuedConnection);
}

// Const because answerBody and decodeBody are; lastFailure_ is mutable for that reason.
void MLRadioClient::fail(const QString& reason) const
{
    logger_.error("%@", {reason});
    lastFailure_ = reason;
}

void MLRadioClient::tellListFailed()
{
    if (listFailed)
        listFailed(lastFailure_);
}

void MLRadioClient::stopLoading()
{
    loadingTimer_->stop();
    // Called even when the timer never fired, so the owner's callback has to accept a call with no
    // window shown.
    if (hideLoadingWindow)
        hideLoadingWindow();
}

} // namespace kavio
