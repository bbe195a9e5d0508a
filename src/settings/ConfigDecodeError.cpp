// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ConfigDecodeError.h"

#include <utility>

namespace kavio {

ConfigDecodeError::ConfigDecodeError(std::string reason)
    : reason_(std::move(reason))
{
    rebuild();
}

void ConfigDecodeError::prependKey(std::string_view key)
{
    if (path_.empty() || path_.front() == '[')
        path_.insert(0, key);
    else
        path_.insert(0, std::string(key) + ".");
    rebuild();
}

void ConfigDecodeError::prependIndex(std::size_t index)
{
    const bool key = !path_.empty() && path_.front() != '[';
    path_.insert(0, "[" + std::to_string(index) + (key ? "]." : "]"));
    rebuild();
}

void ConfigDecodeError::rebuild() { text_ = path_.empty() ? reason_ : path_ + ": " + reason_; }

} // namespace kavio
