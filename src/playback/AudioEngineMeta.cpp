// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/AudioEngineMeta.h"

#include <QRegularExpression>

#include <cstring>

namespace kavio {

// Builds a stream's description from two sources: the title is cut out of the ICY metadata block
// by a pattern, the rest is looked up in the response headers by prefix. headerTexts() turns the
// library's raw header memory into the list that from() expects.
AudioEngineMeta AudioEngineMeta::from(const std::optional<std::string>& metadataBlock, const QStringList& headers)
{
    AudioEngineMeta meta;
    if (metadataBlock)
        meta.title = streamTitle(*metadataBlock);
    meta.streamUrl = headerValue(headers, QStringLiteral("icy-main-stream-url"));
    meta.radioName = headerValue(headers, QStringLiteral("icy-name"));
    // Needs streamUrl read first: one ending in "/live" gives the name "live". An "icy-name" that
    // is present but empty counts as a name and stops this fallback.
    if (!meta.radioName)
        meta.radioName = meta.streamUrl ? meta.streamUrl->section(QLatin1Char('/'), -1) : QString();
    meta.description = headerValue(headers, QStringLiteral("icy-description"));
    meta.logoUrl = headerValue(headers, QStringLiteral("icy-logo"));
    meta.genre = headerValue(headers, QStringLiteral("icy-genre"));
    meta.server = headerValue(headers, QStringLiteral("Server"));
    meta.contentType = headerValue(headers, QStringLiteral("Content-Type"));
    return meta;
}

std::optional<QString> AudioEngineMeta::streamTitle(const std::string& metadataBlock)
{
    // Both ends are lookarounds, so the match is the bare title. StreamTitle='It's on'; gives
    // "It's on", as a quote without a semicolon doesn't end it.
    static const QRegularExpression pattern(QStringLiteral("(?i)(?<=StreamTitle=')(.*?)(?=';)"));
    const QString text = QString::fromUtf8(metadataBlock.data(), static_cast<qsizetype>(metadataBlock.size()));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0);
}

std::optional<QString> AudioEngineMeta::headerValue(const QStringList& headers, const QString& name)
{
    const QString prefix = name + QStringLiteral(": ");
    for (const QString& h : headers)
        if (h.startsWith(prefix, Qt::CaseSensitive))
            return h.mid(prefix.size());
    return std::nullopt;
}

QStringList AudioEngineMeta::headerTexts(const char* texts)
{
    QStringList out;
    if (!texts)
        return out;
    // Each step skips a text and its zero; the empty text at the end stops the loop.
    for (const char* p = texts; *p; p += std::strlen(p) + 1)
        out << QString::fromUtf8(p);
    return out;
}

} // namespace kavio
