// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLRadioCountryModel.h"
#include "medialibrary/MLRadioDirectory.h"
#include "medialibrary/MLRadioResolver.h"
#include "medialibrary/MLRadioStationModel.h"
#include "medialibrary/MLRadioVoteModel.h"
#include "platform/NetworkModuleApi.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace kavio {

class HttpClient;
class Logger;

// The internet-radio directory's client: one per radio pane. It finds a
// server once (on a background thread, started by the constructor; requests
// made before the server is known wait for it), then runs list requests (at
// most one at a time: a newer one supersedes the one in flight) and the
// vote and click requests of a station, over HTTPS with the peer always
// verified.
//
// Every member is called on the main thread, and every completion and
// loading callback is called there. Failures are logged and reach the
// caller as values (an empty list, or no record) and, for list requests,
// as the reason given to listFailed. A list request that
// a newer one superseded calls nothing; one ended by `cancel` delivers an
// empty list. A destroyed client calls nothing.
class MLRadioClient : public QObject {
    Q_OBJECT

public:
    // How to reach the directory. The defaults are the real directory and
    // the system's resolver; tests point them at stand-ins.
    struct Options {
        MLRadioDirectory directory = MLRadioDirectory::radioBrowser();
        std::shared_ptr<MLRadioResolver> resolver; // the system's when unset
        // Certificate authorities trusted in addition to the system's (a
        // test's own CA); verification itself is never switched off.
        HttpTls tls;
        // A request that receives no data for this long fails.
        int transferTimeoutMs = 10000;
        // An answer longer than this fails without being decoded.
        qint64 maxBodyBytes = 16 * 1024 * 1024;
        // A list request running this long asks for the loading window.
        int loadingDelayMs = 1000;
    };

    using Countries = std::function<void(std::vector<MLRadioCountryModel>)>;
    using Stations = std::function<void(std::vector<MLRadioStationModel>)>;
    using Answer = std::function<void(std::optional<MLRadioVoteModel>)>;
    using VoteRefused = std::function<void(bool success, std::optional<QString> message)>;

    explicit MLRadioClient(QObject* parent = nullptr);
    explicit MLRadioClient(Options options, QObject* parent = nullptr);
    ~MLRadioClient() override;

    // Set by the owner: called when a list request has run for the loading
    // delay, and whenever the loading step of a list request ends.
    std::function<void()> showLoadingWindow;
    std::function<void()> hideLoadingWindow;
    // Set by the owner: called when a list request fails (not when a newer
    // one superseded it), with the reason that was logged, just before its
    // completion gets the empty list.
    std::function<void(const QString& reason)> listFailed;

    // "Kavio/<version>".
    const QString& userAgent() const { return userAgent_; }
    // "https://<server>/json"; empty until discovery has finished.
    const QString& baseURL() const { return baseURL_; }
    bool hasServer() const { return resolved_; }

    // A request for baseURL + path with the client's headers and time-out;
    // none when that is not a valid URL (or no server is known yet).
    std::optional<HttpRequest> makeRequest(const QString& path, const QByteArray& method) const;

    // List requests.
    void fetchCountries(Countries completion);
    void fetchTopVotedStations(Stations completion);
    // A station search: "name" is sent when `name` is present (also when
    // empty), "country" when `country` is not empty.
    void searchStations(const std::optional<QString>& name, const QString& country, Stations completion);
    // The search body's fields.
    static std::map<QString, QString> searchParams(const std::optional<QString>& name, const QString& country);

    // A single GET whose answer is a vote record; it leaves the list request
    // alone.
    void get(const QString& path, Answer completion);
    // Votes for a station; `refused` is called only when the directory
    // refuses the vote, with false and its message.
    void vote(const QUuid& station, VoteRefused refused = {});
    // Counts a play of the station with the directory.
    void click(const QUuid& station);

    // Ends the list request in flight; its completion gets an empty list.
    void cancel();
    // Ends the loading step: stops the timer and calls hideLoadingWindow.
    void stopLoading();

signals:
    // Discovery has finished; requests can go out.
    void serverResolved(const QString& baseURL);

private:
    struct ListRequest;
    struct Token;
    using BodyHandler = std::function<void(std::optional<QByteArray> body)>;

    void startDiscovery();
    // Logs a failure and keeps its text for listFailed.
    void fail(const QString& reason) const;
    void tellListFailed();
    void useServer(const QString& baseURL);
    void fetchList(const QString& path, const QByteArray& method,
                   const std::optional<std::map<QString, QString>>& params, BodyHandler handler);
    void startList();
    void supersedeList();
    HttpClient& http();
    std::optional<QByteArray> answerBody(HttpResponse response) const;
    template <typename T, typename Decode>
    std::optional<T> decodeBody(const std::optional<QByteArray>& body, Decode&& decode) const;

    static const Logger logger_;
    mutable QString lastFailure_;
    Options options_;
    QString userAgent_;
    QString baseURL_;
    bool resolved_ = false;
    // Made by the first request: it loads the network module.
    std::unique_ptr<HttpClient> http_;
    QTimer* loadingTimer_ = nullptr;
    std::unique_ptr<ListRequest> list_;
    std::vector<std::function<void()>> waiting_;
    std::shared_ptr<Token> token_;
};

} // namespace kavio
