// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioClient.h"

#include "platform/log/Logger.h"
#include "foundation/Bundle.h"
#include "medialibrary/MLRadioDecoder.h"
#include "medialibrary/MLRadioDnsHelper.h"
#include "medialibrary/MLRadioSystemResolver.h"
#include "platform/DispatchQueue.h"
#include "platform/QtLogText.h"
#include "platform/UtilityPool.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace kavio {

const Logger MLRadioClient::logger_{"MLRadioClient"};

// What has arrived of one answer.
struct MLRadioClient::Transfer {
    QByteArray data;
    bool oversized = false;
};

// The list request in flight, or waiting for discovery.
struct MLRadioClient::ListRequest {
    QString path;
    QByteArray method;
    QByteArray body;
    BodyHandler handler;
    QPointer<QNetworkReply> reply;
};

// Lets the discovery thread's answer reach the client only while it lives.
struct MLRadioClient::Token {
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
    , manager_(new QNetworkAccessManager(this))
    , loadingTimer_(new QTimer(this))
    , token_(std::make_shared<Token>(Token{this}))
{
    if (!options_.resolver)
        options_.resolver = std::make_shared<MLRadioSystemResolver>();
    manager_->setTransferTimeout(options_.transferTimeoutMs);
    loadingTimer_->setSingleShot(true);
    loadingTimer_->setInterval(options_.loadingDelayMs);
    connect(loadingTimer_, &QTimer::timeout, this, [this] {
        if (showLoadingWindow)
            showLoadingWindow();
    });
    startDiscovery();
}

MLRadioClient::~MLRadioClient()
{
    token_.reset();
    // Replies still running end without calling anyone.
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
    delete manager_;
}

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
    resolved_ = true;
    auto waiting = std::exchange(waiting_, {});
    if (list_ && !list_->reply)
        startList();
    for (auto& start : waiting)
        start();
    emit serverResolved(baseURL_);
}

std::optional<QNetworkRequest> MLRadioClient::makeRequest(const QString& path, const QByteArray& method) const
{
    if (!resolved_)
        return std::nullopt;
    const QUrl url(baseURL_ + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme() != u"https")
        return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(options_.transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!options_.extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(options_.extraCaCertificates);
        request.setSslConfiguration(tls);
    }
    Q_UNUSED(method);
    return request;
}

void MLRadioClient::fetchCountries(Countries completion)
{
    fetchList(QStringLiteral("/countries"), "GET", std::nullopt,
              [this, completion = std::move(completion)](std::optional<QByteArray> body) {
                  auto countries = decodeBody<std::vector<MLRadioCountryModel>>(body, MLRadioDecoder::countries);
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
    loadingTimer_->start();
    if (resolved_)
        startList();
}

void MLRadioClient::supersedeList()
{
    if (auto previous = std::move(list_)) {
        if (previous->reply) {
            previous->reply->disconnect(this);
            previous->reply->abort();
            previous->reply->deleteLater();
        }
    }
    stopLoading();
}

void MLRadioClient::startList()
{
    const auto request = makeRequest(list_->path, list_->method);
    if (!request) {
        fail(QStringLiteral("Invalid URL"));
        auto ended = std::move(list_);
        stopLoading();
        ended->handler(std::nullopt);
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    QNetworkReply* reply = send(*request, list_->method, list_->body, transfer);
    list_->reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer] { finishList(reply, transfer); });
}

void MLRadioClient::finishList(QNetworkReply* reply, const std::shared_ptr<Transfer>& transfer)
{
    reply->deleteLater();
    if (!list_ || list_->reply != reply)
        return;
    auto ended = std::move(list_);
    auto body = answerBody(*reply, *transfer);
    stopLoading();
    ended->handler(std::move(body));
}

QNetworkReply* MLRadioClient::send(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
                                   const std::shared_ptr<Transfer>& transfer)
{
    QNetworkReply* reply = method == "POST" ? manager_->post(request, body) : manager_->get(request);
    const qint64 limit = options_.maxBodyBytes;
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, transfer, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            transfer->oversized = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, transfer, limit] {
        if (transfer->oversized)
            return;
        transfer->data += reply->readAll();
        if (transfer->data.size() > limit) {
            transfer->oversized = true;
            transfer->data.clear();
            reply->abort();
        }
    });
    return reply;
}

std::optional<QByteArray> MLRadioClient::answerBody(QNetworkReply& reply, const Transfer& transfer) const
{
    if (transfer.oversized) {
        fail(QStringLiteral("Answer larger than %1 bytes").arg(options_.maxBodyBytes));
        return std::nullopt;
    }
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : -1;
    const bool success = status >= 200 && status <= 299;
    if (status != -1 && !success) {
        fail(QStringLiteral("HTTP Error: %1").arg(status));
        return std::nullopt;
    }
    if (reply.error() == QNetworkReply::OperationCanceledError) {
        // The client's own aborts never get here (they disconnect first), so
        // this is the transfer time-out.
        fail(QStringLiteral("No data received for %1 ms").arg(options_.transferTimeoutMs));
        return std::nullopt;
    }
    if (reply.error() != QNetworkReply::NoError) {
        fail(reply.errorString());
        return std::nullopt;
    }
    if (!success) {
        fail(QStringLiteral("HTTP Error: %1").arg(status));
        return std::nullopt;
    }
    QByteArray data = transfer.data + reply.readAll();
    if (data.size() > options_.maxBodyBytes) {
        fail(QStringLiteral("Answer larger than %1 bytes").arg(options_.maxBodyBytes));
        return std::nullopt;
    }
    return data;
}

template <typename T, typename Decode>
std::optional<T> MLRadioClient::decodeBody(const std::optional<QByteArray>& body, Decode&& decode) const
{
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
    auto transfer = std::make_shared<Transfer>();
    QNetworkReply* reply = send(*request, "GET", {}, transfer);
    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer, completion = std::move(completion)] {
        reply->deleteLater();
        auto answer = decodeBody<MLRadioVoteModel>(answerBody(*reply, *transfer), MLRadioDecoder::vote);
        if (completion)
            completion(std::move(answer));
    });
}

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

void MLRadioClient::cancel()
{
    auto cancelled = std::move(list_);
    if (cancelled && cancelled->reply) {
        cancelled->reply->disconnect(this);
        cancelled->reply->abort();
        cancelled->reply->deleteLater();
    }
    stopLoading();
    if (!cancelled)
        return;
    fail(QStringLiteral("Operation canceled"));
    // The completion runs later, as that of any other ended request does.
    QMetaObject::invokeMethod(
        this, [handler = std::move(cancelled->handler)] { handler(std::nullopt); }, Qt::QueuedConnection);
}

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
    if (hideLoadingWindow)
        hideLoadingWindow();
}

} // namespace kavio
