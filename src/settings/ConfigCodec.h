// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/Config.h"
#include "settings/OldConfigModel.h"

#include <string>
#include <string_view>

namespace kavio {

// The settings files' bytes to and from their records. Pure functions over
// untrusted text, callable from any thread.
class ConfigCodec {
public:
    // The settings file: UTF-8 JSON, compact (no blanks, no line breaks),
    // keys in the records' declaration order, optional fields left out when
    // none. Never throws.
    static std::string encode(const Config& config);

    // Throw ConfigDecodeError for text that is not JSON or not of the format
    // (see the records' decoders). Only the whole tree is ever returned.
    static Config decode(std::string_view text);
    static OldConfigModel decodeOld(std::string_view text);

    ConfigCodec() = delete;
};

} // namespace kavio
