// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lets Qt's string, byte-array and URL types be passed to the logger as
// arguments. URLs are always logged without user-info, query or fragment.

#include "platform/log/Logger.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace kavio {

template <>
struct LogText<QString> {
    static std::string text(const QString& v) { return v.toStdString(); }
};

template <>
struct LogText<QByteArray> {
    static std::string text(const QByteArray& v) { return v.toStdString(); }
};

template <>
struct LogText<QUrl> {
    static std::string text(const QUrl& v) { return Logger::redactUrl(v.toString(QUrl::FullyEncoded).toStdString()); }
};

} // namespace kavio
