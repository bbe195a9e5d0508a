// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NetworkModuleApi.h"
#include "platform/UpdateFeed.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace kavio {

class HttpClient;

// Looks for a newer release in the update feed (UpdateFeed) over HTTPS and
// says what it found; it never downloads or runs code, the user follows the
// release's page.
//
// Where the feed is: the QSettings key "SUFeedURL" when set, else the
// build setting KAVIO_UPDATE_FEED_URL (empty: no checks). Whether checks
// run by themselves at launch: AutomaticUpdateChecks.
//
// Main thread. Every failure (no feed, not https, network or TLS error,
// a redirect to something less safe, an oversized or malformed feed)
// ends in `finished` with status Failed and a readable error, logged.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static inline const QString feedUrlKey = QStringLiteral("SUFeedURL");
    static constexpr int timeoutMs = 20000;

    struct Result {
        enum class Status { UpToDate, UpdateAvailable, Failed };
        Status status = Status::Failed;
        std::optional<UpdateRelease> release; // with UpdateAvailable
        QString error; // with Failed
    };

    UpdateChecker(QUrl feedUrl, QString currentVersion, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Empty where no feed is configured (the default build).
    static QUrl configuredFeedUrl();

    // The beta channel also sees stable releases.
    void setIncludeBeta(bool on) { includeBeta_ = on; }
    // For tests and special set-ups: how the feed's server is verified (for
    // instance also against a private certificate authority).
    void setTls(HttpTls tls) { tls_ = std::move(tls); }

    // Starts a check; a check already running is left to finish.
    void check();
    // Checks when a feed is set and AutomaticUpdateChecks are on; returns
    // whether it started one.
    bool checkIfAutomatic();
    bool isChecking() const { return request_ != 0; }
    // Whether a check has opened the way to the network (none before the
    // first: most runs make none).
    bool hasNetwork() const { return http_ != nullptr; }

signals:
    void finished(const kavio::UpdateChecker::Result& result);

private:
    void complete(Result result);
    void onFinished(HttpResponse response);

    QUrl feedUrl_;
    QString currentVersion_;
    bool includeBeta_ = false;
    HttpTls tls_;
    std::unique_ptr<HttpClient> http_;
    uint64_t request_ = 0;
};

} // namespace kavio
