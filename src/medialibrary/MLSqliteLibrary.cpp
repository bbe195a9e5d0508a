// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSqliteLibrary.h"

#include "platform/log/Logger.h"

#include <sqlite3.h>

#include <dlfcn.h>

#include <cstdarg>
#include <string>

namespace kavio {

namespace {

// Defines SQLite's C functions under their own names and passes each call to a shared library
// opened at run time, so callers use the ordinary sqlite3.h interface. The first call of a
// function asks MLSqliteLibrary::symbol for its address, which opens the library if that hasn't
// happened yet. The address then stays in a static of that function, and later calls go straight
// to it. Three functions have hand-written answers for the case without a library, one more must
// unpack variable arguments, and the rest come from one macro.
constexpr const char* kLibraryName = "libsqlite3.so.0";

// Opens the library on the first call and returns the same handle afterwards. A failure is kept
// too: the null handle is returned from then on, with no second attempt and one log entry. The
// handle isn't closed here, as the function addresses kept by the forwarding functions point into
// the library.
void* library()
{
    // C++ runs the initialiser of a local static once even when several threads arrive together;
    // the others wait for its result.
    static void* const handle = [] {
        // RTLD_NOW resolves the library's undefined symbols here, so a library that can't be
        // completed fails at this call and not in the middle of a later one. RTLD_LOCAL keeps its
        // names from being used to resolve libraries loaded afterwards.
        void* h = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            // dlerror describes the latest failure and clears it, so it is read before any other
            // dl call. It may return null, which a std::string can't be built from.
            const char* why = ::dlerror();
            Logger("MLSqliteLibrary")
                .error("Can't load SQLite (%@): %@", {std::string(kLibraryName), std::string(why ? why : "")});
        }
        return h;
    }();
    return handle;
}

} // namespace

// Returns the address of a function in the loaded library, or null when the library didn't load or
// has no such name. Only the second case is logged here, since library() has already reported the
// first.
void* MLSqliteLibrary::symbol(const char* name)
{
    void* h = library();
    if (!h)
        return nullptr;
    // Searching through the handle finds the library's own function. A search of the whole program
    // could find the forwarding function of the same name defined below, which would then call
    // itself.
    void* found = ::dlsym(h, name);
    if (!found)
        Logger("MLSqliteLibrary").error("SQLite (%@) has no %@", {std::string(kLibraryName), std::string(name)});
    return found;
}

} // namespace kavio

namespace {

// The first argument is used only for its type: passing &sqlite3_step makes Function the exact
// pointer type declared in sqlite3.h, so no signature has to be written out again.
template <typename Function>
Function loadedFunction(Function, const char* name)
{
    // The cast checks nothing at run time; it relies on the loaded library having the signature
    // the header declares. A null address stays null, which is what the callers test.
    return reinterpret_cast<Function>(kavio::MLSqliteLibrary::symbol(name));
}

} // namespace

// The loaded library's own `name`, looked up on the first call.
#define KAVIO_SQLITE_LOADED(name) static const auto loaded = loadedFunction(&name, #name)

// Each function calls the loaded one. Without SQLite a call answers as a
// failed one would: an open fails (SQLITE_CANTOPEN, no connection), and
// there is then nothing the others can be called on.
#define KAVIO_SQLITE_FORWARD(Result, name, parameters, arguments)                                                      \
    extern "C" Result name parameters                                                                                  \
    {                                                                                                                  \
        KAVIO_SQLITE_LOADED(name);                                                                                     \
        if (!loaded)                                                                                                   \
            return static_cast<Result>(0);                                                                             \
        return loaded arguments;                                                                                       \
    }

// The caller's pointer is set to null on failure to load, so it doesn't keep an uninitialised
// value that might be taken for a connection.
extern "C" int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs)
{
    KAVIO_SQLITE_LOADED(sqlite3_open_v2);
    if (!loaded) {
        *db = nullptr;
        return SQLITE_CANTOPEN;
    }
    return loaded(filename, db, flags, vfs);
}

// Has a text of its own because a caller whose open failed for want of the library has no
// connection to ask for a message. The code isn't looked at in that case, and the text is a
// literal that needs no freeing.
extern "C" const char* sqlite3_errstr(int code)
{
    KAVIO_SQLITE_LOADED(sqlite3_errstr);
    return loaded ? loaded(code) : "SQLite can't be loaded";
}

// Answers with an empty text and not null, so the result can be read as a C string either way.
extern "C" const char* sqlite3_libversion(void)
{
    KAVIO_SQLITE_LOADED(sqlite3_libversion);
    return loaded ? loaded() : "";
}

// The one with variable arguments: each option's own are passed on.
extern "C" int sqlite3_db_config(sqlite3* db, int option, ...)
{
    KAVIO_SQLITE_LOADED(sqlite3_db_config);
    if (!loaded)
        return SQLITE_MISUSE;
    // A va_list can't be handed to a function declared with "...", so each argument is taken out
    // with its exact type and passed again. A wrong type in va_arg is undefined behaviour, hence
    // the choice by option.
    va_list list;
    va_start(list, option);
    int result = SQLITE_MISUSE;
    switch (option) {
    case SQLITE_DBCONFIG_MAINDBNAME:
        result = loaded(db, option, va_arg(list, const char*));
        break;
    case SQLITE_DBCONFIG_LOOKASIDE: {
        // The three values are read in separate statements because C++ doesn't fix the order in
        // which call arguments are evaluated; inside the call, size and count could be swapped.
        void* buffer = va_arg(list, void*);
        const int size = va_arg(list, int);
        const int count = va_arg(list, int);
        result = loaded(db, option, buffer, size, count);
        break;
    }
    // An option that takes anything other than an int and an int pointer needs a case of its own
    // above.
    default: { // the switches: an int to set and where to tell what it is
        const int value = va_arg(list, int);
        int* now = va_arg(list, int*);
        result = loaded(db, option, value, now);
        break;
    }
    }
    // Each case leaves by break and not by return, so that va_end is reached.
    va_end(list);
    return result;
}

// Each entry below becomes one function with its own stored address. For sqlite3_step(s), the
// first call looks up "sqlite3_step" and later ones run loaded(s) at once. Parameters and
// arguments are given in parentheses so that their commas don't split the macro's arguments, and
// both lists must keep the same order. The cast of 0 lets one body serve integers, doubles,
// pointers (null) and void. A signature that conflicts with sqlite3.h is rejected by the compiler.
KAVIO_SQLITE_FORWARD(int, sqlite3_backup_finish, (sqlite3_backup * p), (p))
KAVIO_SQLITE_FORWARD(sqlite3_backup*, sqlite3_backup_init,
                     (sqlite3 * to, const char* toName, sqlite3* from, const char* fromName),
                     (to, toName, from, fromName))
KAVIO_SQLITE_FORWARD(int, sqlite3_backup_pagecount, (sqlite3_backup * p), (p))
KAVIO_SQLITE_FORWARD(int, sqlite3_backup_remaining, (sqlite3_backup * p), (p))
KAVIO_SQLITE_FORWARD(int, sqlite3_backup_step, (sqlite3_backup * p, int pages), (p, pages))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_blob, (sqlite3_stmt * s, int i, const void* v, int n, void (*d)(void*)),
                     (s, i, v, n, d))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_double, (sqlite3_stmt * s, int i, double v), (s, i, v))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_int, (sqlite3_stmt * s, int i, int v), (s, i, v))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_int64, (sqlite3_stmt * s, int i, sqlite3_int64 v), (s, i, v))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_null, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_parameter_count, (sqlite3_stmt * s), (s))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_parameter_index, (sqlite3_stmt * s, const char* name), (s, name))
KAVIO_SQLITE_FORWARD(int, sqlite3_bind_text, (sqlite3_stmt * s, int i, const char* v, int n, void (*d)(void*)),
                     (s, i, v, n, d))
KAVIO_SQLITE_FORWARD(int, sqlite3_busy_timeout, (sqlite3 * db, int ms), (db, ms))
KAVIO_SQLITE_FORWARD(int, sqlite3_changes, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(int, sqlite3_clear_bindings, (sqlite3_stmt * s), (s))
KAVIO_SQLITE_FORWARD(int, sqlite3_close, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(const void*, sqlite3_column_blob, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(int, sqlite3_column_bytes, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(int, sqlite3_column_count, (sqlite3_stmt * s), (s))
KAVIO_SQLITE_FORWARD(const char*, sqlite3_column_decltype, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(double, sqlite3_column_double, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(int, sqlite3_column_int, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(sqlite3_int64, sqlite3_column_int64, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(const char*, sqlite3_column_name, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(const char*, sqlite3_column_origin_name, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(const unsigned char*, sqlite3_column_text, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(int, sqlite3_column_type, (sqlite3_stmt * s, int i), (s, i))
KAVIO_SQLITE_FORWARD(int, sqlite3_create_collation_v2,
                     (sqlite3 * db, const char* name, int encoding, void* context,
                      int (*compare)(void*, int, const void*, int, const void*), void (*destroy)(void*)),
                     (db, name, encoding, context, compare, destroy))
KAVIO_SQLITE_FORWARD(int, sqlite3_create_function_v2,
                     (sqlite3 * db, const char* name, int arguments, int encoding, void* context,
                      void (*function)(sqlite3_context*, int, sqlite3_value**),
                      void (*step)(sqlite3_context*, int, sqlite3_value**), void (*final)(sqlite3_context*),
                      void (*destroy)(void*)),
                     (db, name, arguments, encoding, context, function, step, final, destroy))
KAVIO_SQLITE_FORWARD(int, sqlite3_db_readonly, (sqlite3 * db, const char* name), (db, name))
KAVIO_SQLITE_FORWARD(int, sqlite3_db_release_memory, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(int, sqlite3_db_status, (sqlite3 * db, int op, int* current, int* highest, int reset),
                     (db, op, current, highest, reset))
KAVIO_SQLITE_FORWARD(int, sqlite3_errcode, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(const char*, sqlite3_errmsg, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(int, sqlite3_exec,
                     (sqlite3 * db, const char* sql, int (*callback)(void*, int, char**, char**), void* context,
                      char** error),
                     (db, sql, callback, context, error))
KAVIO_SQLITE_FORWARD(char*, sqlite3_expanded_sql, (sqlite3_stmt * s), (s))
KAVIO_SQLITE_FORWARD(int, sqlite3_extended_errcode, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(int, sqlite3_finalize, (sqlite3_stmt * s), (s))
KAVIO_SQLITE_FORWARD(void, sqlite3_free, (void* p), (p))
KAVIO_SQLITE_FORWARD(sqlite3_int64, sqlite3_last_insert_rowid, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(int, sqlite3_libversion_number, (void), ())
KAVIO_SQLITE_FORWARD(int, sqlite3_load_extension, (sqlite3 * db, const char* file, const char* entry, char** error),
                     (db, file, entry, error))
KAVIO_SQLITE_FORWARD(int, sqlite3_prepare_v2,
                     (sqlite3 * db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail),
                     (db, sql, bytes, statement, tail))
KAVIO_SQLITE_FORWARD(int, sqlite3_prepare_v3,
                     (sqlite3 * db, const char* sql, int bytes, unsigned int flags, sqlite3_stmt** statement,
                      const char** tail),
                     (db, sql, bytes, flags, statement, tail))
KAVIO_SQLITE_FORWARD(int, sqlite3_reset, (sqlite3_stmt * s), (s))
KAVIO_SQLITE_FORWARD(void, sqlite3_result_error_nomem, (sqlite3_context * c), (c))
KAVIO_SQLITE_FORWARD(void, sqlite3_result_text, (sqlite3_context * c, const char* text, int bytes, void (*d)(void*)),
                     (c, text, bytes, d))
KAVIO_SQLITE_FORWARD(int, sqlite3_step, (sqlite3_stmt * s), (s))
KAVIO_SQLITE_FORWARD(int, sqlite3_total_changes, (sqlite3 * db), (db))
KAVIO_SQLITE_FORWARD(int, sqlite3_value_bytes, (sqlite3_value * v), (v))
KAVIO_SQLITE_FORWARD(const unsigned char*, sqlite3_value_text, (sqlite3_value * v), (v))
KAVIO_SQLITE_FORWARD(int, sqlite3_value_type, (sqlite3_value * v), (v))
KAVIO_SQLITE_FORWARD(int, sqlite3_wal_autocheckpoint, (sqlite3 * db, int pages), (db, pages))
KAVIO_SQLITE_FORWARD(int, sqlite3_wal_checkpoint_v2, (sqlite3 * db, const char* name, int mode, int* log, int* done),
                     (db, name, mode, log, done))
KAVIO_SQLITE_FORWARD(void*, sqlite3_wal_hook,
                     (sqlite3 * db, int (*hook)(void*, sqlite3*, const char*, int), void* context), (db, hook, context))
