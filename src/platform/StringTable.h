// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>

namespace kavio {

// The user-visible English texts, looked up by key in named tables that are
// compiled in as resources: "Main", "ClassicSkinStrings" and
// "MediaLibrary" (src/platform/strings/<table>.json).
//
// A table file is a JSON object with one `"key": "text",` line per entry,
// kept in key order; its last line is the empty entry `"": ""`, so adding a
// key is always a one-line edit. Texts may hold the placeholders %1..%n.
//
// A key the table lacks (or a table that does not exist) gives the key
// itself; a damaged table file is logged once and treated as empty.
// Thread-safe: tables are read once, on first use, from any thread.
class StringTable {
public:
    static inline const QString main = QStringLiteral("Main");
    static inline const QString classicSkin = QStringLiteral("ClassicSkinStrings");
    static inline const QString mediaLibrary = QStringLiteral("MediaLibrary");

    // The text of `key` in `table`, or `key` when there is none.
    static QString text(const QString& table, const QString& key);

    // The text with %1..%n replaced by the arguments in one pass (so an
    // argument holding "%2" is never replaced again). Arguments are
    // anything QString::arg takes as text, plus numbers.
    template <typename... Args>
    static QString format(const QString& table, const QString& key, Args&&... args)
    {
        return text(table, key).arg(toText(std::forward<Args>(args))...);
    }

    // A count in words, with the plural forms of English: `key` + ".one"
    // for exactly one (when the table has it, e.g. "Edit tags of one
    // file"), else `key` with %1 replaced by the number ("... of 2 files").
    static QString plural(const QString& table, const QString& key, long long count);

    // Whether `table` has an entry for `key` (for tests and fallbacks).
    static bool contains(const QString& table, const QString& key);

private:
    static QString toText(const QString& s) { return s; }
    static QString toText(const char* s) { return QString::fromUtf8(s); }
    template <typename N>
    static QString toText(N n) requires std::is_arithmetic_v<N>
    {
        return QString::number(n);
    }
};

} // namespace kavio
