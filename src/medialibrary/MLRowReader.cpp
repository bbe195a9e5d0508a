// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRowReader.h"

#include "medialibrary/MLDateText.h"

#include <algorithm>

namespace kavio {

// Prepares statements and reads repeated column values through caches. Names are cached by id,
// dates and shared texts by the bytes SQLite hands out, so a remembered value skips its query or
// conversion. The text caches stop growing at a bound; later new texts are converted each time
// they come up. A failed name query shows at its row only as a missing name, so ok() has to be
// asked as well.
MLStatement MLRowReader::prepare(sqlite3* handle, const std::string& text)
{
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(handle, text.c_str(), static_cast<int>(text.size()), &prepared, nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return MLStatement();
    }
    return MLStatement(prepared);
}

const std::optional<QString>& MLRowReader::NameLookup::name(std::int64_t id)
{
    static const std::optional<QString> none;
    if (id == nullValue)
        return none;
    if (id >= 0 && id < maxDenseId) {
        const auto index = static_cast<std::size_t>(id);
        // Growth at least doubles: from 16 slots, id 16 leads to 32 and id 100 to 101. It can move
        // the slots, so a returned reference holds only until the next call.
        if (index >= dense_.size())
            dense_.resize(std::max(index + 1, dense_.size() * 2));
        Slot& slot = dense_[index];
        if (!slot.known) {
            slot.name = read(id);
            slot.known = true;
        }
        return slot.name;
    }
    if (const auto it = sparse_.find(id); it != sparse_.end())
        return it->second;
    return sparse_.emplace(id, read(id)).first->second;
}

std::optional<QString> MLRowReader::NameLookup::read(std::int64_t id)
{
    // Reset comes before the bind, as SQLite refuses to bind a statement still in the middle of
    // stepping.
    sqlite3_stmt* statement = lookup_.get();
    sqlite3_reset(statement);
    sqlite3_bind_int64(statement, 1, id);
    const int rc = sqlite3_step(statement);
    std::optional<QString> result;
    if (rc == SQLITE_ROW)
        result = MLRowReader(statement).optionalText(0);
    else if (rc != SQLITE_DONE)
        ok_ = false;
    sqlite3_reset(statement);
    return result;
}

std::optional<QDateTime> MLRowReader::Dates::read(const MLRowReader& row, int column)
{
    if (!row.isText(column))
        return std::nullopt;
    const std::string_view text = row.bytes(column);
    if (const auto it = parsed_.find(text); it != parsed_.end())
        return it->second;
    auto date = MLDateText::parse(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The view points into SQLite's own buffer, so the key is stored as a copy.
    if (parsed_.size() < maxRemembered)
        parsed_.emplace(std::string(text), date);
    return date;
}

std::optional<QString> MLRowReader::SharedTexts::read(const MLRowReader& row, int column)
{
    if (!row.isText(column))
        return std::nullopt;
    const std::string_view text = row.bytes(column);
    if (const auto it = texts_.find(text); it != texts_.end())
        return it->second;
    QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (texts_.size() < maxRemembered)
        texts_.emplace(std::string(text), value);
    return value;
}

} // namespace kavio
