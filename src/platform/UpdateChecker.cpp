// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UpdateChecker.h"

#include "platform/AutomaticUpdateChecks.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include "KavioPlatformSettings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

namespace kavio {

namespace {
const Logger& log()
{
    static const Logger logger{"UpdateChecker"};
    return logger;
}
} // namespace

UpdateChecker::UpdateChecker(QUrl feedUrl, QString currentVersion, QObject* parent)
    : QObject(parent)
    , feedUrl_(std::move(feedUrl))
    , currentVersion_(std::move(currentVersion))
{
}

UpdateChecker::~UpdateChecker()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

QUrl UpdateChecker::configuredFeedUrl()
{
    const QString stored = QSettings().value(feedUrlKey).toString();
    return QUrl(stored.isEmpty() ? QStringLiteral(KAVIO_UPDATE_FEED_URL) : stored);
}

bool UpdateChecker::checkIfAutomatic()
{
    if (feedUrl_.isEmpty() || !AutomaticUpdateChecks::enabled())
        return false;
    check();
    return true;
}

void UpdateChecker::check()
{
    if (reply_)
        return;
    if (feedUrl_.isEmpty()) {
        // Reported from the event loop like every other outcome.
        QTimer::singleShot(0, this, [this] {
            complete({Result::Status::Failed, {}, QStringLiteral("no update feed is set")});
        });
        return;
    }
    if (!feedUrl_.isValid() || feedUrl_.scheme() != QLatin1String("https") || feedUrl_.host().isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            complete({Result::Status::Failed, {}, QStringLiteral("the update feed must be an https address")});
        });
        return;
    }
    QNetworkRequest request(feedUrl_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("KAVIO"));
    if (ssl_)
        request.setSslConfiguration(*ssl_);
    body_.clear();
    oversized_ = false;
    // Made for the first check only: most runs make none, and building it
    // brings in much of Qt Network's code.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        body_ += reply_->readAll();
        if (body_.size() > UpdateFeed::maximumSize) {
            oversized_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
}

void UpdateChecker::onFinished()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (oversized_)
        return complete({Result::Status::Failed, {}, QStringLiteral("the update feed is too large")});
    if (reply->error() != QNetworkReply::NoError)
        return complete({Result::Status::Failed, {}, reply->errorString()});
    body_ += reply->readAll();
    QString error;
    const auto releases = UpdateFeed::parse(body_, &error);
    if (!releases)
        return complete({Result::Status::Failed, {}, error});
    if (auto newest = UpdateFeed::newestAfter(*releases, currentVersion_, includeBeta_))
        return complete({Result::Status::UpdateAvailable, newest, {}});
    complete({Result::Status::UpToDate, {}, {}});
}

void UpdateChecker::complete(Result result)
{
    switch (result.status) {
    case Result::Status::Failed:
        log().error("Can't check for updates: %@", {result.error});
        break;
    case Result::Status::UpdateAvailable:
        log().info("Version %@ is available", {result.release->version});
        break;
    case Result::Status::UpToDate:
        log().debug("Kavio is up to date");
        break;
    }
    emit finished(result);
}

} // namespace kavio
