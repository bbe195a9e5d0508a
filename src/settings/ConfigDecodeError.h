// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace kavio {

// Why a settings file (or a part of one) could not be decoded. The path
// names where in the JSON document the fault is, such as
// "sound.volume" or "values[0].entities[1].uuid"; it grows while the
// error travels up through the records that contain the faulty value.
class ConfigDecodeError : public std::exception {
public:
    explicit ConfigDecodeError(std::string reason);

    void prependKey(std::string_view key);
    void prependIndex(std::size_t index);

    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

    // "<path>: <reason>", or the reason alone when there is no path.
    const char* what() const noexcept override { return text_.c_str(); }

private:
    void rebuild();

    std::string reason_;
    std::string path_;
    std::string text_;
};

} // namespace kavio
