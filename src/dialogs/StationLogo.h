// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace kavio {

// The rules for a station's logo, which the stream names and anyone may
// serve. Pure functions; any thread; they answer none instead of failing.
struct StationLogo {
    static constexpr qint64 maxBytes = 1024 * 1024; // larger logos are refused
    static constexpr int allocationLimitMiB = 32; // decoded image memory cap
    static constexpr int timeoutMs = 10000; // whole transfer

    // The logo address when it is a valid http(s) URL with a host.
    static std::optional<QUrl> url(const QString& text);
    // The decoded image; none for more than maxBytes, data that is no
    // image, or an image that would need more than the allocation limit.
    static std::optional<QImage> decode(const QByteArray& bytes);
};

} // namespace kavio
