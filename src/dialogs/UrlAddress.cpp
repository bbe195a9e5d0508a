// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UrlAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace kavio {

namespace {

// A scheme followed by "://", as in RFC 3986 (letters, digits, + - .).
bool namesScheme(const QString& text)
{
    // The slashes are required so that "localhost:8000/live" counts as having no scheme; by the
    // colon alone, "localhost" would be one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(text).hasMatch();
}

std::optional<QUrl> parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString withScheme = namesScheme(trimmed) ? trimmed : QStringLiteral("http://") + trimmed;
    const QUrl url(withScheme, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QString> UrlAddress::address(const QString& text)
{
    const auto url = parse(text);
    if (!url)
        return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

QString UrlAddress::historyText(const QString& text)
{
    const auto url = parse(text);
    // Text that doesn't parse is returned untouched, blanks included.
    if (!url || url->userInfo().isEmpty())
        return text;
    return url->adjusted(QUrl::RemoveUserInfo).toString();
}

} // namespace kavio
