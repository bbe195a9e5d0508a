// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NetworkModuleApi.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <functional>
#include <map>
#include <vector>

namespace kavio::test {

// An HTTPS server on 127.0.0.1 with a certificate made for this run (by
// the openssl command line); clients trust it through `clientTls()`
// (its certificate as PEM).
// Answers each request with what `respond` returns; records the requests.
class LocalHttpsServer : public QObject {
public:
    // Holds one request as parsed by serve(). The path is the raw second word of the request line,
    // so a query string stays in it. A header sent twice keeps its last value.
    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    // The constructor isn't explicit, so a bare status converts to a Response with an empty body.
    // Headers are a list here, so their order and repeated names survive.
    struct Response {
        Response(int s = 200, QByteArray b = {}, QList<QPair<QByteArray, QByteArray>> h = {})
            : status(s)
            , body(std::move(b))
            , headers(std::move(h))
        {
        }
        int status;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    // Runs inside the socket's readyRead handler. The request is already in `requests` by then, so
    // a responder can count it there.
    std::function<Response(const Request&)> respond = [](const Request&) { return Response{404, "no"}; };
    std::vector<Request> requests;

    // Each early return leaves `listening_` false, so a failed setup shows only through ok(),
    // which a test has to check before using url().
    LocalHttpsServer()
    {
        const std::filesystem::path dir = makeTempDir("tls");
        const QString key = QString::fromStdString((dir / "key.pem").string());
        const QString cert = QString::fromStdString((dir / "cert.pem").string());
        // Blocks until openssl exits. Without -nodes the key would be encrypted and need a
        // passphrase to load. The subjectAltName names the address url() uses, which clients
        // compare with the certificate.
        const int rc = QProcess::execute(QStringLiteral("openssl"),
                                         {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                          "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                                          "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (rc != 0)
            return;
        QFile k(key), c(cert);
        if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly))
            return;
        certificate_ = QSslCertificate(&c, QSsl::Pem);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate_);
        config.setPrivateKey(QSslKey(&k, QSsl::Ec, QSsl::Pem));
        server_.setSslConfiguration(config);
        // QSslServer emits this signal once the TLS handshake is done. One signal may stand for
        // several sockets, so the loop takes them until the cast yields null.
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection()))
                serve(socket);
        });
        // Port 0 makes the system pick a free port, which url() reads back.
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool ok() const { return listening_ && !certificate_.isNull(); }
    QUrl url(const QString& path, const char* scheme = "https") const
    {
        // The path goes in last because a later arg() would take an escape such as %20 in it for a
        // place marker.
        return QUrl(
            QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(server_.serverPort()).arg(path));
    }
    // What a client is given to trust the server.
    HttpTls clientTls() const { return HttpTls{certificate_.toPem()}; }

private:
    void serve(QSslSocket* socket)
    {
        // A request may arrive in several pieces, so its bytes have to outlast a single readyRead
        // call.
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            // A missing header reads as empty and gives 0. The lookup also adds an empty
            // "content-length" entry to the recorded headers.
            const qsizetype length = request.headers["content-length"].toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With headerEnd 50 and length 10, nothing is
            // answered before 64 bytes are in; the next readyRead parses again from the start.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->remove(0, headerEnd + 4 + length);
            requests.push_back(request);
            const Response response = respond(request);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) +
                             " X\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                             "\r\nConnection: close\r\n";
            for (const auto& [name, value] : response.headers)
                out += name + ": " + value + "\r\n";
            socket->write(out + "\r\n" + response.body);
            // Closes only after the bytes written above have been sent.
            socket->disconnectFromHost();
        });
    }

    QSslServer server_;
    QSslCertificate certificate_;
    bool listening_ = false;
};

} // namespace kavio::test
