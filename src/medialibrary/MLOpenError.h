// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace kavio {

// Why a library file was refused although SQLite could open it: it was
// written by a newer version of the program, or it can only be read. The
// file is left untouched.
class MLOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kavio
