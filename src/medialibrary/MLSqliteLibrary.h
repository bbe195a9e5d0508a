// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// SQLite, loaded when the library first needs it rather than with the
// program: a player whose library is never opened (a first run, a user who
// stores nothing in it) maps none of it. The program links no SQLite; the
// SQLite functions the library and SQLiteCpp call are defined beside this
// class, each forwarding to the loaded one. (SQLiteCpp comes compiled and
// calls SQLite's functions by name, so they can't become a table of
// pointers as libcurl's do.)
class MLSqliteLibrary {
public:
    // The loaded library's function `name`; null (after one logged error)
    // when the library or the function can't be loaded.
    static void* symbol(const char* name);
};

} // namespace kavio
