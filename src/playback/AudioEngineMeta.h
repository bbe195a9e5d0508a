// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace kavio {

// What an internet stream tells about itself: the title of its ICY
// metadata and the ICY and HTTP headers of its response.
struct AudioEngineMeta {
    std::optional<QString> title; // StreamTitle of the last ICY metadata block
    std::optional<QString> radioName; // "icy-name", else the last path component of
                                      // "icy-main-stream-url", else "" (never absent)
    std::optional<QString> description; // "icy-description"
    std::optional<QString> logoUrl; // "icy-logo"
    std::optional<QString> genre; // "icy-genre"
    std::optional<QString> server; // "Server"
    std::optional<QString> contentType; // "Content-Type"
    std::optional<QString> streamUrl; // "icy-main-stream-url"

    // Pure parsers over what the stream sent. Any thread; never fail.

    // The value from the last metadata block (none: no block) and the
    // response's header texts in order.
    static AudioEngineMeta from(const std::optional<std::string>& metadataBlock, const QStringList& headers);
    // The shortest text between StreamTitle=' and the next "';" (the name
    // in any case); none when the block has no such text.
    static std::optional<QString> streamTitle(const std::string& metadataBlock);
    // The rest of the first text that begins with `name` followed by ": "
    // (exact case); none when no text does.
    static std::optional<QString> headerValue(const QStringList& headers, const QString& name);
    // Header texts given as zero-terminated texts ended by an empty one
    // (null: none), each decoded as UTF-8.
    static QStringList headerTexts(const char* texts);
};

} // namespace kavio
