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
    std::string prefix(key);
    if (!path_.empty() && path_.front() != '[')
        prefix.push_back('.');
    path_.insert(0, prefix);
    rebuild();
}

void ConfigDecodeError::prependIndex(std::size_t index)
{
    const bool key = !path_.empty() && path_.front() != '[';
    std::string prefix = "[";
    prefix.append(std::to_string(index)).append(key ? "]." : "]");
    path_.insert(0, prefix);
    rebuild();
}

// Built by appending: GCC 12 warns wrongly of overlapping copies (-Wrestrict)
// in the operator+ chains at -O3.
void ConfigDecodeError::rebuild()
{
    text_ = path_;
    if (!text_.empty())
        text_.append(": ");
    text_.append(reason_);
}

} // namespace kavio
