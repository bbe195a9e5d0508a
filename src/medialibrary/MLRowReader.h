// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavio {

// A statement of SQLite's own interface, finalized when it goes.
struct MLStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using MLStatement = std::unique_ptr<sqlite3_stmt, MLStatementFinalizer>;

// The columns of the current row of a statement. A fetch reads 100k rows and
// more for the songs list, so its loops work on SQLite's own interface: no
// wrapper object per column. The helpers nested here read the columns whose
// values repeat over the rows (names, dates, years) once per distinct value.
//
// Used under the connection's lock, like the statement it reads.
class MLRowReader {
public:
    explicit MLRowReader(sqlite3_stmt* statement)
        : statement_(statement)
    {
    }

    // `text` prepared on `handle`; null when SQLite refuses it.
    static MLStatement prepare(sqlite3* handle, const std::string& text);

    sqlite3_stmt* statement() const { return statement_; }
    bool isInteger(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_INTEGER; }
    bool isText(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_TEXT; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string_view bytes(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
    }
    QString text(int column) const
    {
        const std::string_view b = bytes(column);
        return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
    }
    std::optional<QString> optionalText(int column) const
    {
        if (!isText(column))
            return std::nullopt;
        return text(column);
    }
    std::optional<std::int64_t> optionalInt(int column) const
    {
        if (!isInteger(column))
            return std::nullopt;
        return integer(column);
    }

    // What a column holds for an order: its integer, nullValue for NULL
    // (first, as SQLite sorts it), otherValue for any other type (last, as
    // SQLite puts a text among numbers).
    static constexpr std::int64_t nullValue = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t otherValue = std::numeric_limits<std::int64_t>::max();
    std::int64_t orderValue(int column) const
    {
        switch (sqlite3_column_type(statement_, column)) {
        case SQLITE_NULL:
            return nullValue;
        case SQLITE_INTEGER:
            return sqlite3_column_int64(statement_, column);
        default:
            return otherValue;
        }
    }

    // Hashes a key text without copying it, for maps of std::string.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    // The names of one name table as a fetch meets them, by id: each name is
    // looked up and converted once and then shared by every row that refers
    // to it. Ids are handed out in sequence, so a vector indexed by id serves
    // the usual library; far-out ids go to a map.
    class NameLookup {
    public:
        // `lookup`: one bound id, the name as its column.
        explicit NameLookup(MLStatement lookup)
            : lookup_(std::move(lookup))
        {
        }
        // False once a lookup failed; the fetch then fails as a whole.
        bool ok() const { return ok_; }
        // The name of an id; nothing for no id (nullValue) or no row.
        const std::optional<QString>& name(std::int64_t id);

    private:
        std::optional<QString> read(std::int64_t id);

        static constexpr std::int64_t maxDenseId = 1 << 20;
        struct Slot {
            bool known = false;
            std::optional<QString> name;
        };
        MLStatement lookup_;
        bool ok_ = true;
        std::vector<Slot> dense_;
        std::unordered_map<std::int64_t, std::optional<QString>> sparse_;
    };

    // Parses the date columns of a fetch. A library holds few distinct date
    // texts (the rows of one import share them), and turning a text into a
    // local date-time is the dearest part of reading a row (each conversion
    // asks the system's time zone), so each distinct text is parsed once per
    // fetch, up to a bound.
    class Dates {
    public:
        std::optional<QDateTime> read(const MLRowReader& row, int column);

    private:
        static constexpr std::size_t maxRemembered = 65536;
        std::unordered_map<std::string, std::optional<QDateTime>, TextHash, std::equal_to<>> parsed_;
    };

    // A text column whose texts repeat over the rows (years): each distinct
    // text is converted once per fetch and shared by the records, up to a
    // bound.
    class SharedTexts {
    public:
        std::optional<QString> read(const MLRowReader& row, int column);

    private:
        static constexpr std::size_t maxRemembered = 4096;
        std::unordered_map<std::string, QString, TextHash, std::equal_to<>> texts_;
    };

private:
    sqlite3_stmt* statement_;
};

} // namespace kavio
