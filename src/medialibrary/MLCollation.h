// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

struct sqlite3;

namespace kavio {

// The collation "UNICODE_NOCASE": texts compared in Unicode decomposed form
// (NFD), ignoring letter case. Negative, 0 or positive as `a` sorts before,
// with or after `b`.
int unicodeNoCaseCompare(QStringView a, QStringView b);

// Registers "UNICODE_NOCASE" on a connection; returns SQLite's result code.
int registerUnicodeNoCaseCollation(sqlite3* connection);

} // namespace kavio
