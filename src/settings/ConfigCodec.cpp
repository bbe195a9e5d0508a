// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ConfigCodec.h"

#include "settings/ConfigDecodeError.h"

namespace kavio {

namespace {

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string messageOf(const nlohmann::json::exception& e)
{
    std::string message = e.what();
    // The npos test matters: npos + 2 wraps to 1, and one character would be erased from a message
    // without "] ".
    if (const auto end = message.find("] "); message.starts_with("[json.exception.") && end != std::string::npos)
        message.erase(0, end + 2);
    return message;
}

template <typename T>
T decodeAs(std::string_view text)
{
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw ConfigDecodeError("not valid JSON: " + messageOf(e));
    }
    // A ConfigDecodeError from the records is not a JSON library exception, so it passes this
    // handler with its key path intact.
    try {
        return j.get<T>();
    } catch (const nlohmann::json::exception& e) {
        // The records' decoders check every type first; this is a backstop.
        throw ConfigDecodeError(messageOf(e));
    }
}

} // namespace

std::string ConfigCodec::encode(const Config& config)
{
    const nlohmann::ordered_json j = config;
    // The indent of -1 gives the compact form, and false keeps non-ASCII text as UTF-8. With
    // `replace`, invalid UTF-8 becomes U+FFFD, where the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Config ConfigCodec::decode(std::string_view text) { return decodeAs<Config>(text); }

OldConfigModel ConfigCodec::decodeOld(std::string_view text) { return decodeAs<OldConfigModel>(text); }

} // namespace kavio
