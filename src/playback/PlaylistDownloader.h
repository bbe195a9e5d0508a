// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace kavio {

// Fetches a playlist from an http(s) address, blocking the calling thread
// (the play queue's dispatch queue) until the reply has arrived or failed.
// The network rules of the audio layer hold: http and https only, on the
// first request and on every redirect, TLS verification on, a bounded number
// of redirects, a time-out and a size cap. The caller logs the failure; the
// error text never holds the address's user-info or query.
class PlaylistDownloader {
public:
    static constexpr std::chrono::seconds timeout{5};
    static constexpr qsizetype maxBytes = 1024 * 1024;
    static constexpr long maxRedirects = 5;

    // The body of a 2xx reply; nullopt on any failure, with `error` set.
    // `finalUrl`, when given, receives the address the reply came from after
    // redirects (relative entries resolve against it).
    static std::optional<QByteArray> download(const QString& url, QString& error, QString* finalUrl = nullptr);
};

} // namespace kavio
