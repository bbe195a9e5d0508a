// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPasteboardItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QMimeData;

namespace kavio {

// The one form in which library rows travel in drags and on the clipboard:
// the MIME type "application/x-kavio-ml-items" holding a UTF-8 JSON object
// {"source": "songs" | "playlist" | "radio", "items": [{"id", "path", "url"}]}
// with the rows in drag order. Every sender encodes with this class and every
// receiver decodes with it. Pure functions, any thread; decoding never throws:
// data that isn't valid UTF-8, isn't of that shape, or holds more than
// kMaxItems rows gives none (with the reason in `error`).
class MLClipboardCodec {
public:
    enum class Source { songs, playlist, radio };
    struct Payload {
        Source source = Source::songs;
        std::vector<MLPasteboardItem> items;
        friend bool operator==(const Payload&, const Payload&) = default;
    };

    static constexpr int kMaxItems = 1'000'000;
    static constexpr qsizetype kMaxBytes = 256 * 1024 * 1024;

    static QString mimeType();

    static QByteArray encode(const Payload& payload);
    static std::optional<Payload> decode(const QByteArray& bytes, QString* error = nullptr);

    // Puts the encoded payload on `mime` under mimeType().
    static void write(QMimeData& mime, const Payload& payload);
    // A new QMimeData holding the payload, owned by the caller (a drag takes
    // it over); none when the payload has no items, so nothing is dragged.
    static QMimeData* toMimeData(const Payload& payload);
    // The payload on `mime`; none when it has no such data or the data is bad.
    static std::optional<Payload> read(const QMimeData& mime, QString* error = nullptr);

    // What a playlist takes from dropped rows, in order: each row's path when
    // it has one, else its URL when that is an http(s) URL (as written) or a
    // local file URL (as its path); rows with neither are skipped.
    static QStringList dropPaths(const Payload& payload);

    static QString sourceName(Source source);
    static std::optional<Source> sourceFromName(const QString& name);
};

} // namespace kavio
