// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the network module (libkavio-network.so in the private library
// folder) hands the program: HTTP(S) requests over Qt Network. It is the
// only way to Qt Network: the module is loaded by the first request
// (an update check, a crash report sent, the radio directory, a station
// logo), so a player that makes none never maps Qt Network nor what it
// pulls in (Kerberos, GSSAPI, libproxy). Plain C++ and Qt Core only; the
// version guards against a stale module beside a newer program.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kavio {

inline constexpr uint32_t kNetworkModuleVersion = 1;
inline constexpr const char* kNetworkModuleFile = "libkavio-network.so";
inline constexpr const char* kNetworkModuleEntry = "kavio_network_module";

// How the peer of an https request is verified: always against the
// system's certificate authorities, and these besides.
struct HttpTls {
    QByteArray extraCaCertificates; // PEM; empty: the system's only
};

struct HttpRequest {
    enum class Method { Get, Post };
    QUrl url;
    Method method = Method::Get;
    QByteArray body; // sent with Post
    // Sent as given ("User-Agent", "Content-Type", ...).
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // A request that receives no data for this long fails (TimedOut);
    // 0: no limit.
    int transferTimeoutMs = 0;
    // Redirects are followed only to addresses no less safe (https never
    // to http), at most this many.
    int maximumRedirects = 50;
    // An answer that declares (Content-Length) or brings more than this
    // many bytes is ended at once (TooLarge); negative: no limit.
    qint64 maximumBodyBytes = -1;
    HttpTls tls;

    // The value of header `name` (compared without case); empty for none.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

struct HttpResponse {
    enum class Error {
        None,
        TooLarge, // beyond maximumBodyBytes
        TimedOut, // no data for transferTimeoutMs
        Failed, // a network, TLS, redirect or HTTP error (see status)
        Unavailable, // the network module could not be loaded
    };
    Error error = Error::None;
    int status = -1; // the HTTP status, -1 when no answer arrived
    QByteArray body; // all of it, with Error::None
    QString errorText; // readable, with an error
};

using HttpDone = std::function<void(HttpResponse response)>;

// The module's requests: made on one thread, which must run a Qt event loop;
// every completion is called there, from that loop, never from within send.
class NetworkSession {
public:
    virtual ~NetworkSession() = default;
    // Starts `request`; `done` is called once with its outcome unless the
    // request is cancelled, or the session destroyed, first. Returns the
    // request's id (never 0).
    virtual uint64_t send(const HttpRequest& request, HttpDone done) = 0;
    // Ends the request `id` without calling its completion; nothing for an
    // id that has ended.
    virtual void cancel(uint64_t id) = 0;
};

struct NetworkModuleApi {
    uint32_t version; // kNetworkModuleVersion
    // A new session; the caller owns it (deletes it on the session's thread).
    NetworkSession* (*createSession)();
};

// The module's one exported function.
using NetworkModuleEntry = const NetworkModuleApi* (*)();

} // namespace kavio
