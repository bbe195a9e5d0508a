// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLCollation.h"

#include <QString>

#include <sqlite3.h>

namespace kavio {

// Orders texts for SQLite by decomposing both to NFD, so that a precomposed letter equals its base
// letter plus combining mark, and then comparing without case. compareUtf8 turns SQLite's byte
// ranges into strings for it, and registration ties it to one connection.
int unicodeNoCaseCompare(QStringView a, QStringView b)
{
    const QString na = a.toString().normalized(QString::NormalizationForm_D);
    const QString nb = b.toString().normalized(QString::NormalizationForm_D);
    const int result = QString::compare(na, nb, Qt::CaseInsensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

namespace {

int compareUtf8(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    // SQLite doesn't promise a terminating NUL here, so the lengths must be passed.
    const QString ta = QString::fromUtf8(static_cast<const char*>(a), lengthA);
    const QString tb = QString::fromUtf8(static_cast<const char*>(b), lengthB);
    return unicodeNoCaseCompare(ta, tb);
}

} // namespace

int registerUnicodeNoCaseCollation(sqlite3* connection)
{
    return sqlite3_create_collation_v2(connection, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, compareUtf8, nullptr);
}

} // namespace kavio
