// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/network/QtNetworkSession.h"

#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace kavio {

// Sends HTTP requests through one QNetworkAccessManager and hands each answer, or the reason it
// failed, to its callback at most once. send enters a transfer under a new id, watch ties the
// reply's signals to it and gathers the body, and finish takes it out of the map and calls the
// callback from the event loop. Requests that fail before they reach Qt wait in failing_ instead,
// so send returns before their callback runs. Taking an entry out of its map decides who completes
// it, which is how cancel can silence either kind.
QtNetworkSession::QtNetworkSession() = default;

QtNetworkSession::~QtNetworkSession()
{
    // Ended without calling anyone.
    for (auto& [id, transfer] : transfers_) {
        // Disconnected before the abort, which emits finished at once. The reply is deleted
        // directly rather than by deleteLater, so nothing of it waits for an event loop.
        transfer.reply->disconnect(&context_);
        transfer.reply->abort();
        delete transfer.reply;
    }
}

uint64_t QtNetworkSession::send(const HttpRequest& request, HttpDone done)
{
    // Counted up before use: the first id is 1.
    const uint64_t id = ++next_;
    QNetworkRequest out(request.url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    out.setMaximumRedirectsAllowed(request.maximumRedirects);
    if (request.transferTimeoutMs > 0)
        out.setTransferTimeout(request.transferTimeoutMs);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    if (!request.tls.extraCaCertificates.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromData(request.tls.extraCaCertificates, QSsl::Pem);
        if (extra.isEmpty()) {
            failLater(id, std::move(done), QStringLiteral("the extra certificate authorities can't be read"));
            return id;
        }
        // A copy of the defaults is extended, so the default authorities keep counting for this
        // request and other requests are not affected.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra);
        out.setSslConfiguration(tls);
    }
    Transfer& transfer = transfers_[id];
    transfer.done = std::move(done);
    transfer.limit = request.maximumBodyBytes;
    transfer.reply = request.method == HttpRequest::Method::Post ? manager_.post(out, request.body) : manager_.get(out);
    watch(id, transfer);
    return id;
}

void QtNetworkSession::watch(uint64_t id, Transfer& transfer)
{
    QNetworkReply* reply = transfer.reply;
    Transfer* t = &transfer; // map nodes stay put until erased
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context_, [reply, t] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (t->limit >= 0 && length.isValid() && length.toLongLong() > t->limit) {
            // Set before the abort: Qt reports an abort as a cancelled operation, just like a
            // time-out, and finish tells the two apart by this flag. A limit of 1000 stops a
            // declared length of 1001 but not one of 1000; a negative limit stops nothing.
            t->tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &context_, [reply, t] {
        if (t->tooLarge)
            return;
        t->data += reply->readAll();
        if (t->limit >= 0 && t->data.size() > t->limit) {
            t->tooLarge = true;
            t->data.clear();
            reply->abort();
        }
    });
    // Queued: the completion runs from the event loop, never inside a
    // signal of the reply (abort emits finished at once), and not at all
    // once the session is gone.
    QObject::connect(
        reply, &QNetworkReply::finished, &context_, [this, id] { finish(id); }, Qt::QueuedConnection);
    // A reply can be over before anyone could connect (an address Qt
    // refuses at once); finish runs once at most.
    if (reply->isFinished())
        QMetaObject::invokeMethod(
            &context_, [this, id] { finish(id); }, Qt::QueuedConnection);
}

void QtNetworkSession::finish(uint64_t id)
{
    const auto it = transfers_.find(id);
    // Not found after a cancel, or when finish was queued twice for the same reply.
    if (it == transfers_.end())
        return;
    // Out of the map before anyone is called, so the callback can send or cancel without meeting
    // this entry.
    Transfer transfer = std::move(it->second);
    transfers_.erase(it);
    QNetworkReply* reply = transfer.reply;
    reply->disconnect(&context_);
    reply->deleteLater();

    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : -1;
    if (!transfer.tooLarge && reply->error() == QNetworkReply::NoError) {
        // Takes the bytes no readyRead has delivered, so the limit has to be checked once more.
        transfer.data += reply->readAll();
        transfer.tooLarge = transfer.limit >= 0 && transfer.data.size() > transfer.limit;
    }
    if (transfer.tooLarge) {
        response.error = HttpResponse::Error::TooLarge;
        response.errorText = QStringLiteral("the answer is larger than %1 bytes").arg(transfer.limit);
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // The session's own aborts are the size limit's (above) and
        // cancel's (which calls nothing): this is the transfer time-out.
        response.error = HttpResponse::Error::TimedOut;
        response.errorText = reply->errorString();
    } else if (reply->error() != QNetworkReply::NoError) {
        response.error = HttpResponse::Error::Failed;
        response.errorText = reply->errorString();
    } else {
        response.body = std::move(transfer.data);
    }
    if (transfer.done)
        transfer.done(std::move(response));
}

void QtNetworkSession::failLater(uint64_t id, HttpDone done, QString error)
{
    failing_[id] = std::move(done);
    QTimer::singleShot(0, &context_, [this, id, error = std::move(error)] {
        const auto it = failing_.find(id);
        if (it == failing_.end())
            return;
        HttpDone failed = std::move(it->second);
        failing_.erase(it);
        HttpResponse response;
        response.error = HttpResponse::Error::Failed;
        response.errorText = error;
        if (failed)
            failed(std::move(response));
    });
}

void QtNetworkSession::cancel(uint64_t id)
{
    // An id is in one map at most; an unknown or finished one passes through both without effect.
    // Erasing it here also makes a failure already posted by failLater do nothing.
    failing_.erase(id);
    const auto it = transfers_.find(id);
    if (it == transfers_.end())
        return;
    QNetworkReply* reply = it->second.reply;
    transfers_.erase(it);
    reply->disconnect(&context_);
    reply->abort();
    reply->deleteLater();
}

} // namespace kavio
