// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UpdateChecker.h"

#include "platform/AutomaticUpdateChecks.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include "KavioPlatformSettings.h"

#include "platform/HttpClient.h"

#include <QSettings>
#include <QTimer>

namespace kavio {

namespace {
// Runs one update check at a time and reports each outcome through the finished signal. check()
// validates the feed address and sends the request, onFinished() turns the response into a Result
// by way of UpdateFeed, and complete() logs that result and emits it. The request id in request_
// is the shared state: nonzero means a check is running.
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

// A check still running ends with the client, calling nothing.
UpdateChecker::~UpdateChecker() = default;

QUrl UpdateChecker::configuredFeedUrl()
{
    // An empty stored value counts as unset, so clearing the setting brings back the build's own
    // address. The text isn't validated here; check() does that.
    const QString stored = QSettings().value(feedUrlKey).toString();
    return QUrl(stored.isEmpty() ? QStringLiteral(KAVIO_UPDATE_FEED_URL) : stored);
}

bool UpdateChecker::checkIfAutomatic()
{
    // With no feed this returns quietly and emits nothing, whereas calling check() directly would
    // report a failure.
    if (feedUrl_.isEmpty() || !AutomaticUpdateChecks::enabled())
        return false;
    check();
    return true;
}

void UpdateChecker::check()
{
    if (request_)
        return;
    if (feedUrl_.isEmpty()) {
        // Reported from the event loop like every other outcome.
        QTimer::singleShot(0, this, [this] {
            complete({Result::Status::Failed, {}, QStringLiteral("no update feed is set")});
        });
        return;
    }
    // A host is required as well, because an address can parse as valid and still name no server.
    if (!feedUrl_.isValid() || feedUrl_.scheme() != QLatin1String("https") || feedUrl_.host().isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            complete({Result::Status::Failed, {}, QStringLiteral("the update feed must be an https address")});
        });
        return;
    }
    HttpRequest request;
    request.url = feedUrl_;
    request.maximumRedirects = 5;
    request.transferTimeoutMs = timeoutMs;
    request.maximumBodyBytes = UpdateFeed::maximumSize;
    request.headers = {{"User-Agent", "KAVIO"}};
    request.tls = tls_;
    // Made for the first check only: most runs make none, and it loads the
    // network module.
    if (!http_)
        http_ = std::make_unique<HttpClient>();
    request_ = http_->send(request, [this](HttpResponse response) { onFinished(std::move(response)); });
}

void UpdateChecker::onFinished(HttpResponse response)
{
    // Cleared before anything is reported, so a slot connected to finished can call check() again
    // at once.
    request_ = 0;
    if (response.error == HttpResponse::Error::TooLarge)
        return complete({Result::Status::Failed, {}, QStringLiteral("the update feed is too large")});
    if (response.error != HttpResponse::Error::None)
        return complete({Result::Status::Failed, {}, response.errorText});
    QString error;
    const auto releases = UpdateFeed::parse(response.body, &error);
    if (!releases)
        return complete({Result::Status::Failed, {}, error});
    // The beta setting is read now, not when the request was sent, so a change made meanwhile
    // applies to this result.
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
        // The release is dereferenced unchecked: whoever passes UpdateAvailable must have filled
        // it, as onFinished() does.
        log().info("Version %@ is available", {result.release->version});
        break;
    case Result::Status::UpToDate:
        log().debug("Kavio is up to date");
        break;
    }
    emit finished(result);
}

} // namespace kavio
