// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace kavio {

// The library's own error vocabulary (SQLite failures travel as
// SQLite::Exception). Its description is its message.
enum class MLError {
    noConnection, // "No SQLite connection"
    operationCancelled, // "Operation cancelled"
};

const char* description(MLError error);

// Thrown where the library reports an MLError.
class MLErrorException : public std::runtime_error {
public:
    explicit MLErrorException(MLError error)
        : std::runtime_error(description(error))
        , error_(error)
    {
    }
    MLError error() const { return error_; }

private:
    MLError error_;
};

} // namespace kavio
