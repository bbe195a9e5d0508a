// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct sqlite3;

namespace kavio {

// Registers the SQL function ml_file_name(path) on a connection: the part of
// a text after its last "/" (the whole text without one; NULL for NULL), so
// a search can match a file's name alone. Returns SQLite's result code.
int registerFileNameFunction(sqlite3* connection);

} // namespace kavio
