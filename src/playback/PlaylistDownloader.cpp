// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistDownloader.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kavio {

namespace {

struct Body {
    QByteArray bytes;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (static_cast<qsizetype>(n) > PlaylistDownloader::maxBytes - body->bytes.size()) {
        body->tooLarge = true;
        return 0; // aborts the transfer
    }
    body->bytes.append(data, static_cast<qsizetype>(n));
    return n;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

std::optional<QByteArray> PlaylistDownloader::download(const QString& url, QString& error, QString* finalUrl)
{
    initCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        error = QStringLiteral("Can't create a network request");
        return std::nullopt;
    }
    const QByteArray address = url.toUtf8();
    Body body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(timeout).count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(timeout).count()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "KAVIO");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(h);
    if (body.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        error = QStringLiteral("The playlist is larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    if (rc != CURLE_OK) {
        // The error buffer can name the host but never the user-info or the
        // query; the generic text is used when it is empty.
        error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        return std::nullopt;
    }
    if (finalUrl) {
        char* effective = nullptr;
        curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
        *finalUrl = effective ? QString::fromUtf8(effective) : url;
    }
    return body.bytes;
}

} // namespace kavio
