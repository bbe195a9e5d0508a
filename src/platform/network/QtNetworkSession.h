// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NetworkModuleApi.h"

#include <QByteArray>
#include <QNetworkAccessManager>

#include <cstdint>
#include <map>

class QNetworkReply;

namespace kavio {

// The network module's session: requests on one QNetworkAccessManager of
// the thread that made it. Redirects go only to addresses no less safe; the
// peer is verified against the system's authorities and the request's
// extra ones; an answer's size is checked against the request's limit from
// its declared length on and while it arrives.
class QtNetworkSession : public NetworkSession {
public:
    QtNetworkSession();
    ~QtNetworkSession() override;

    uint64_t send(const HttpRequest& request, HttpDone done) override;
    void cancel(uint64_t id) override;

private:
    struct Transfer {
        QNetworkReply* reply = nullptr;
        HttpDone done;
        QByteArray data;
        qint64 limit = -1;
        bool tooLarge = false;
    };

    void watch(uint64_t id, Transfer& transfer);
    void finish(uint64_t id);
    void failLater(uint64_t id, HttpDone done, QString error);

    QNetworkAccessManager manager_;
    // The receiver of the session's connections to its replies (Qt's own
    // stay), and the context of what it reports later.
    QObject context_;
    std::map<uint64_t, Transfer> transfers_;
    std::map<uint64_t, HttpDone> failing_;
    uint64_t next_ = 0;
};

} // namespace kavio
