// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistDownloader.h"

#include "platform/audio/net/CurlLibrary.h"

#include <memory>

namespace kavio {

namespace {

// Downloads a playlist over libcurl into a memory buffer and gives back its bytes or an error
// text. download() sets up one request and blocks in easy_perform(), which hands each received
// chunk to collect(). The two share a Body, whose tooLarge flag lets download() tell a size stop
// from other failures.
struct Body {
    QByteArray bytes;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    // Compares with the room left, so no sum can pass the cap. With 1048000 bytes held, 576
    // remain: a chunk of 576 is taken and one of 577 is refused.
    if (static_cast<qsizetype>(n) > PlaylistDownloader::maxBytes - body->bytes.size()) {
        body->tooLarge = true;
        return 0; // aborts the transfer
    }
    body->bytes.append(data, static_cast<qsizetype>(n));
    return n;
}

} // namespace

std::optional<QByteArray> PlaylistDownloader::download(const QString& url, QString& error, QString* finalUrl)
{
    const audio::CurlLibrary* library = audio::CurlLibrary::get();
    if (!library) {
        error = QStringLiteral("Can't load the network library");
        return std::nullopt;
    }
    const audio::CurlLibrary& lib = *library;
    // The handle is released through the library's own cleanup function on each return path below.
    std::unique_ptr<CURL, decltype(lib.easy_cleanup)> curl(lib.easy_init(), lib.easy_cleanup);
    if (!curl) {
        error = QStringLiteral("Can't create a network request");
        return std::nullopt;
    }
    const QByteArray address = url.toUtf8();
    Body body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    lib.easy_setopt(h, CURLOPT_URL, address.constData());
    lib.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(h, CURLOPT_MAXREDIRS, maxRedirects);
    lib.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(timeout).count()));
    lib.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(timeout).count()));
    // Keeps libcurl from using signals for time-outs, which is unsafe in a program with several
    // threads.
    lib.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Turns a status of 400 or above into a failed transfer, so an error page is not returned as a
    // playlist.
    lib.easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    // Stops early when the server announces a larger size; collect() catches replies that announce
    // none.
    lib.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    lib.easy_setopt(h, CURLOPT_USERAGENT, "KAVIO");
    lib.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    lib.easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    lib.easy_setopt(h, CURLOPT_WRITEDATA, &body);
    lib.easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = lib.easy_perform(h);
    // Tested before the general failure, because a stop by collect() also reaches rc as a plain
    // write error.
    if (body.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        error = QStringLiteral("The playlist is larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    if (rc != CURLE_OK) {
        // The error buffer can name the host but never the user-info or the
        // query; the generic text is used when it is empty.
        error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : lib.easy_strerror(rc));
        return std::nullopt;
    }
    if (finalUrl) {
        char* effective = nullptr;
        // The text belongs to the handle, so it is copied into a QString before the handle is
        // released.
        lib.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
        *finalUrl = effective ? QString::fromUtf8(effective) : url;
    }
    return body.bytes;
}

} // namespace kavio
