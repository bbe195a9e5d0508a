// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLClipboardCodec.h"

#include <nlohmann/json.hpp>

#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include <limits>

namespace kavio {

namespace {

using nlohmann::json;

// Carries library rows through the clipboard and drag and drop as a JSON text under a private MIME
// type. Writing goes from toMimeData() through write() to encode(); reading goes from read() to
// decode(), which checks everything before it returns a payload. One bad item refuses the whole
// payload, so callers never get half a list. Each refusal returns through this helper, which fills
// the reason only if the caller passed a place for it. dropPaths() then reduces a payload to what
// can be opened.
std::optional<MLClipboardCodec::Payload> fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

bool validUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // hold it back, waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QString MLClipboardCodec::mimeType() { return QStringLiteral("application/x-kavio-ml-items"); }

QString MLClipboardCodec::sourceName(Source source)
{
    switch (source) {
    case Source::songs:
        return QStringLiteral("songs");
    case Source::playlist:
        return QStringLiteral("playlist");
    case Source::radio:
        return QStringLiteral("radio");
    }
    return QStringLiteral("songs");
}

std::optional<MLClipboardCodec::Source> MLClipboardCodec::sourceFromName(const QString& name)
{
    // Comparing against sourceName() keeps one spelling for both directions. A new source must
    // join this list too, or its encoded payloads are refused as unknown.
    for (Source s : {Source::songs, Source::playlist, Source::radio}) {
        if (sourceName(s) == name)
            return s;
    }
    return std::nullopt;
}

QByteArray MLClipboardCodec::encode(const Payload& payload)
{
    json items = json::array();
    for (const MLPasteboardItem& item : payload.items) {
        json row = json::object();
        // Absent fields are left out rather than written empty, so an item without an id stays
        // distinct from one with id 0.
        if (item.id)
            row["id"] = *item.id;
        if (!item.path.isEmpty())
            row["path"] = item.path.toStdString();
        if (!item.url.isEmpty())
            row["url"] = item.url.toStdString();
        items.push_back(std::move(row));
    }
    // A song with id 7 and path "/a.ogg" becomes
    // {"items":[{"id":7,"path":"/a.ogg"}],"source":"songs"}; the library sorts the keys.
    const json doc = {{"source", sourceName(payload.source).toStdString()}, {"items", std::move(items)}};
    return QByteArray::fromStdString(doc.dump());
}

std::optional<MLClipboardCodec::Payload> MLClipboardCodec::decode(const QByteArray& bytes, QString* error)
{
    // The size is checked first, before any work is spent on the bytes.
    if (bytes.size() > kMaxBytes)
        return fail(error, QStringLiteral("too large"));
    if (!validUtf8(bytes))
        return fail(error, QStringLiteral("not UTF-8"));
    // The last argument turns exceptions off: malformed text gives a discarded value, tested next.
    const json doc = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded())
        return fail(error, QStringLiteral("not JSON"));
    if (!doc.is_object())
        return fail(error, QStringLiteral("not an object"));
    const auto source = doc.find("source");
    const auto items = doc.find("items");
    if (source == doc.end() || !source->is_string())
        return fail(error, QStringLiteral("no source"));
    if (items == doc.end() || !items->is_array())
        return fail(error, QStringLiteral("no items"));
    Payload payload;
    const auto kind = sourceFromName(QString::fromStdString(source->get<std::string>()));
    if (!kind)
        return fail(error, QStringLiteral("unknown source"));
    payload.source = *kind;
    // Checked before reserve(), so the count can't ask for more memory than the limit allows;
    // exactly kMaxItems still passes.
    if (items->size() > static_cast<size_t>(kMaxItems))
        return fail(error, QStringLiteral("too many items"));
    payload.items.reserve(items->size());
    for (const json& row : *items) {
        if (!row.is_object())
            return fail(error, QStringLiteral("an item is not an object"));
        MLPasteboardItem item;
        if (const auto id = row.find("id"); id != row.end()) {
            // A JSON integer only: 3.0, "3" or a number past 64 bits is refused.
            // (The JSON library counts unsigned numbers as integers too.)
            if (id->is_number_unsigned()) {
                // 9223372036854775807 is the largest id taken; one more still fits an unsigned
                // 64-bit number but would turn negative in the cast.
                if (id->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    return fail(error, QStringLiteral("an id is not an integer"));
                item.id = static_cast<int64_t>(id->get<uint64_t>());
            } else if (id->is_number_integer()) {
                // Negative ids arrive here, as the parser stores non-negative integers as
                // unsigned.
                item.id = id->get<int64_t>();
            } else
                return fail(error, QStringLiteral("an id is not an integer"));
        }
        // Both fields are optional, and keys other than these and "id" are ignored.
        for (const auto& [key, target] : {std::pair{"path", &item.path}, std::pair{"url", &item.url}}) {
            if (const auto field = row.find(key); field != row.end()) {
                if (!field->is_string())
                    return fail(error, QStringLiteral("a %1 is not a string").arg(QLatin1String(key)));
                *target = QString::fromStdString(field->get<std::string>());
            }
        }
        payload.items.push_back(std::move(item));
    }
    return payload;
}

void MLClipboardCodec::write(QMimeData& mime, const Payload& payload) { mime.setData(mimeType(), encode(payload)); }

// The caller owns the result. No items gives null, the same answer mimeDataForRows() uses for rows
// that can't be dragged.
QMimeData* MLClipboardCodec::toMimeData(const Payload& payload)
{
    if (payload.items.empty())
        return nullptr;
    auto* mime = new QMimeData;
    write(*mime, payload);
    return mime;
}

std::optional<MLClipboardCodec::Payload> MLClipboardCodec::read(const QMimeData& mime, QString* error)
{
    if (!mime.hasFormat(mimeType()))
        return fail(error, QStringLiteral("no library rows"));
    return decode(mime.data(mimeType()), error);
}

QStringList MLClipboardCodec::dropPaths(const Payload& payload)
{
    QStringList paths;
    for (const MLPasteboardItem& item : payload.items) {
        // A path wins over the URL, so an item yields at most one entry.
        if (!item.path.isEmpty()) {
            paths.push_back(item.path);
            continue;
        }
        if (item.url.isEmpty())
            continue;
        // Strict mode rejects a malformed address instead of repairing it.
        const QUrl url(item.url, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const QString scheme = url.scheme().toLower();
        // Web addresses keep their original text, while file URLs become plain paths; items with
        // other schemes are skipped, so the result can be shorter than the payload.
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            paths.push_back(item.url);
        else if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(url.toLocalFile());
    }
    return paths;
}

} // namespace kavio
