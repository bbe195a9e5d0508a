// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UpdateFeed.h"

#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kavio {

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
    // For tests and special set-ups: the TLS configuration of the request
    // (for instance a private certificate authority).
    void setSslConfiguration(const QSslConfiguration& configuration) { ssl_ = configuration; }

    // Starts a check; a check already running is left to finish.
    void check();
    // Checks when a feed is set and AutomaticUpdateChecks are on; returns
    // whether it started one.
    bool checkIfAutomatic();
    bool isChecking() const { return reply_ != nullptr; }

signals:
    void finished(const kavio::UpdateChecker::Result& result);

private:
    void complete(Result result);
    void onFinished();

    QUrl feedUrl_;
    QString currentVersion_;
    bool includeBeta_ = false;
    std::optional<QSslConfiguration> ssl_;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QByteArray body_;
    bool oversized_ = false;
};

} // namespace kavio
