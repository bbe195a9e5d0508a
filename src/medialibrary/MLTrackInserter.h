// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLCommonItemType.h"
#include "medialibrary/MLTrackItem.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace kavio {

class Logger;
class TextCollator;
class MLCommonRepository;
class MLConnection;

// Stores new tracks for MLTracksRepository::saveTracks. An import hands it
// thousands of rows a batch, so its work per row is kept to binding and
// stepping:
// - rows go in statements of many rows each, prepared once per library and
//   kept (a statement's own work is paid once per statement, not per row);
// - the texts of the rows (UTF-8, the shown title's sort key and search
//   text, the folded path) are made on a thread of its own with a copy of the collation while the rows
//   before them are stored;
// - the ids of the names are kept from batch to batch (a library's names
//   repeat over its tracks), and forgotten when another connection changed
//   the file or a batch failed.
// Any thread; every call holds the connection's lock.
class MLTrackInserter {
public:
    MLTrackInserter(std::shared_ptr<MLConnection> connection, std::shared_ptr<MLCommonRepository> common);
    ~MLTrackInserter();
    MLTrackInserter(const MLTrackInserter&) = delete;
    MLTrackInserter& operator=(const MLTrackInserter&) = delete;

    // Inserts the tracks in one transaction; a file already in the library
    // is skipped and keeps its row. A failing item is logged and skipped,
    // the others are kept; a failing transaction loses the batch (logged).
    void insert(const std::vector<MLTrackItem>& items);

    // The texts of a row as the statement binds them.
    struct RowTexts {
        std::string title, filePath, comment, year;
        std::string titleKey; // the shown title's sort key (MLTrackItem::shownTitle)
        std::string titleSearch; // the shown title folded for a search
        std::string pathSearch; // the path folded for a search
    };
    static void makeRowTexts(const MLTrackItem& item, const TextCollator& collator, RowTexts& texts);

    // Rows a statement inserts at most.
    static constexpr std::size_t rowsPerStatement = 64;
    static_assert((rowsPerStatement & (rowsPerStatement - 1)) == 0, "halved down to one row");
    // From this many rows a batch's texts are made on a second thread.
    static constexpr std::size_t fewestForSecondThread = 256;

private:
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    sqlite3_stmt* kept(Statement& statement, const std::string& sql);
    sqlite3_stmt* statementFor(std::size_t rows);
    std::string batchTime();
    std::optional<std::int64_t> nameId(MLCommonItemType type, const std::optional<QString>& name, bool allowEmpty);
    void forgetNamesIfChangedElsewhere();
    void forgetNames();

    static const Logger logger_;
    std::shared_ptr<MLConnection> connection_;
    std::shared_ptr<MLCommonRepository> common_;
    // The collation's copy for the texts' thread; null when ICU can't copy
    // it (the texts are then made on the calling thread).
    std::unique_ptr<TextCollator> textsCollator_;
    std::map<std::size_t, Statement> statements_; // by number of rows
    Statement clock_;
    Statement dataVersion_;
    std::int64_t lastDataVersion_ = -1;
    // By item type, from name to row id.
    static constexpr std::size_t maxNamesKept = 1 << 18;
    std::array<std::unordered_map<QString, std::int64_t>, 4> names_;
    // The last name asked of each type: the tracks of an album come together.
    struct LastName {
        QString name;
        std::int64_t id = 0;
        bool known = false;
    };
    std::array<LastName, 4> lastNames_;
};

} // namespace kavio
