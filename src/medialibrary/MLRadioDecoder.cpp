// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioDecoder.h"

#include "settings/ConfigDecodeError.h"
#include "settings/JsonObjectReader.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace kavio {

namespace {

using Json = nlohmann::json;

// Deeper nesting than any answer of the directory has is refused before the
// document is built.
constexpr int maxDepth = 16;

// Every answer passes through here before a record is read from it. Failures leave as
// ConfigDecodeError, the one exception decode() turns into an error text, so a caller of
// countries(), stations() or vote() gets the reason as a value.
Json parse(const QByteArray& body)
{
    bool tooDeep = false;
    const auto limit = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        // The root has depth 0. Depth 16 passes; 17 sets the flag, and from then on the callback
        // refuses everything, so no more of the document is kept.
        if (depth > maxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    // The last argument turns the parser's own exceptions off: malformed text gives a discarded
    // value instead.
    Json document = Json::parse(body.cbegin(), body.cend(), limit, false);
    // Tested before the discarded state, because a root refused by the callback comes back as
    // null, which would otherwise pass for a JSON document.
    if (tooDeep)
        throw ConfigDecodeError("the document nests deeper than " + std::to_string(maxDepth) + " levels");
    if (document.is_discarded())
        throw ConfigDecodeError(body.isEmpty() ? "the body is empty" : "the body is not JSON");
    return document;
}

MLRadioCountryModel country(const Json& value)
{
    const JsonObjectReader reader(value);
    MLRadioCountryModel result;
    result.name = reader.string("name");
    result.code = reader.string("iso_3166_1");
    result.stationCount = reader.integer("stationcount");
    return result;
}

MLRadioStationModel station(const Json& value)
{
    const JsonObjectReader reader(value);
    MLRadioStationModel result;
    // The check runs inside the field's conversion, so a text that uuid() refuses fails the record
    // instead of leaving a null id in it.
    result.stationuuid = reader.field("stationuuid", [](const Json& v) {
        const auto id = MLRadioDecoder::uuid(JsonObjectReader::toString(v));
        if (!id)
            throw ConfigDecodeError("expected a UUID, found " +
                                    JsonObjectReader::quoted(JsonObjectReader::toString(v)));
        return *id;
    });
    result.name = reader.string("name");
    result.url = reader.string("url");
    result.homepage = reader.string("homepage");
    result.country = reader.string("country");
    result.language = reader.string("language");
    result.votes = reader.integer("votes");
    result.codec = reader.string("codec");
    result.bitrate = reader.integer("bitrate");
    return result;
}

// The value is assigned only after both parsing and decoding have returned, so a failure at any
// depth leaves it unset and fills the error. Exceptions of other types pass through to the caller.
template <typename T, typename Decode>
MLRadioDecoded<T> decode(const QByteArray& body, Decode&& decodeDocument)
{
    MLRadioDecoded<T> result;
    try {
        result.value = decodeDocument(parse(body));
    } catch (const ConfigDecodeError& e) {
        result.error = e.what();
    }
    return result;
}

// Compares with the ASCII ranges because QChar's own digit test also accepts the digits of other
// scripts.
bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

} // namespace

MLRadioDecoded<std::vector<MLRadioCountryModel>> MLRadioDecoder::countries(const QByteArray& body)
{
    return decode<std::vector<MLRadioCountryModel>>(
        body, [](const Json& doc) { return JsonObjectReader::toArray(doc, country); });
}

MLRadioDecoded<std::vector<MLRadioStationModel>> MLRadioDecoder::stations(const QByteArray& body)
{
    return decode<std::vector<MLRadioStationModel>>(
        body, [](const Json& doc) { return JsonObjectReader::toArray(doc, station); });
}

// A refused vote is still a decoded answer: "ok" false gives a value with success false, and the
// error stays empty.
MLRadioDecoded<MLRadioVoteModel> MLRadioDecoder::vote(const QByteArray& body)
{
    return decode<MLRadioVoteModel>(body, [](const Json& doc) {
        const JsonObjectReader reader(doc);
        MLRadioVoteModel result;
        result.success = reader.boolean("ok");
        result.message = reader.string("message");
        return result;
    });
}

// QUuid::fromString also takes braces and reports bad text only as a null id, so the shape is
// checked first: 32 hex digits and 4 dashes make 36 characters, while the braced form has 38.
std::optional<QUuid> MLRadioDecoder::uuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHexDigit(text[i]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

bool MLRadioDecoder::isStreamUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

} // namespace kavio
