// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLFileNameFunction.h"

#include <sqlite3.h>

#include <cstring>

namespace kavio {

namespace {

// Cuts a path after its last slash, working on UTF-8 bytes, and makes this callable from SQL on
// one connection.
void fileName(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        return; // NULL
    // Text is fetched before the byte count, because this call may convert the value and so change
    // its length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const int length = sqlite3_value_bytes(arguments[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const void* slash = memrchr(text, '/', static_cast<std::size_t>(length));
    // For "/a/b.mp3" the slash is at 2, so start is 3 and 5 bytes remain.
    const int start = slash ? static_cast<int>(static_cast<const char*>(slash) - text) + 1 : 0;
    sqlite3_result_text(context, text + start, length - start, SQLITE_TRANSIENT);
}

} // namespace

int registerFileNameFunction(sqlite3* connection)
{
    return sqlite3_create_function_v2(connection, "ml_file_name", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, fileName, nullptr,
                                      nullptr, nullptr);
}

} // namespace kavio
