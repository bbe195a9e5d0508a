// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTrackInserter.h"

#include "platform/log/Logger.h"
#include "foundation/TextCollator.h"
#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLConnection.h"
#include "platform/QtLogText.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace kavio {

// Stores tracks in batches, each in one transaction, through multi-row INSERT statements that stay
// prepared between calls. The texts of a row, its sort key and search forms among them, are made
// first: on a second thread for larger batches, otherwise on the calling thread. The calling
// thread waits for the rows of a statement, turns artist, album, genre and media type names into
// ids, binds and steps. Those ids are remembered across batches, so they are dropped when another
// connection has committed or when the transaction fails.
const Logger MLTrackInserter::logger_{"MLTracksRepository"};

namespace {

// Must agree with the column list and both placeholder groups in insertSql and with the offsets 0
// to 19 bound in insert.
constexpr int columns = 20; // bound per row, the two dates last

std::string insertSql(std::size_t rows)
{
    // OR IGNORE makes SQLite skip a row that breaks a uniqueness or NOT NULL constraint and still
    // finish with SQLITE_DONE, so insert logs nothing for such a row.
    std::string sql = "INSERT OR IGNORE INTO tracks (title, filePath, duration, comment, track, tracks, disc, "
                      "discs, bitrate, frequency, year, artistId, albumId, genreId, mediaTypeId, titleKey, "
                      "titleSearch, pathSearch, addedAt, updatedAt) VALUES ";
    for (std::size_t row = 0; row < rows; ++row)
        sql += row ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                   : "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    return sql;
}

// The texts of a batch, made on a second thread in the order of the rows
// while the calling thread stores the rows made before them.
class TextsMaker {
public:
    // The thread starts here and keeps references, so items, texts and the collator must outlive
    // this object. The texts must already have their final size: the thread writes into the
    // elements while the caller reads earlier ones.
    TextsMaker(const std::vector<MLTrackItem>& items, std::vector<MLTrackInserter::RowTexts>& texts,
               const TextCollator& collator)
        : items_(items)
        , texts_(texts)
        , thread_([this, &collator] { make(collator); })
    {
    }
    ~TextsMaker()
    {
        // Lets a batch that ends early stop after the row in progress. The join is needed in every
        // case, as destroying a joinable std::thread terminates the program.
        stop_ = true;
        thread_.join();
    }
    TextsMaker(const TextsMaker&) = delete;
    TextsMaker& operator=(const TextsMaker&) = delete;

    // Waits until the texts of the rows before `end` are made. Throws when
    // they can't be.
    void waitFor(std::size_t end)
    {
        // The acquire load pairs with the release store in publish: once the count covers a row,
        // the texts written for it are visible to this thread.
        std::size_t made = made_.load(std::memory_order_acquire);
        while (made < end) {
            made_.wait(made, std::memory_order_acquire);
            made = made_.load(std::memory_order_acquire);
        }
        // Checked after the wait, because make sets the flag before it publishes the full count.
        // The exception is no SQLite::Exception, so it passes the row-by-row retry in insert and
        // ends the whole batch.
        if (failed_.load(std::memory_order_acquire))
            throw std::runtime_error("The texts of the rows could not be made");
    }

private:
    void make(const TextCollator& collator)
    {
        const std::size_t count = items_.size();
        try {
            // Relaxed is enough for the stop flag: it only ends the loop and hands over no data.
            for (std::size_t i = 0; i < count && !stop_.load(std::memory_order_relaxed); ++i) {
                MLTrackInserter::makeRowTexts(items_[i], collator, texts_[i]);
                // Publishes once per full statement to keep wake-ups few. With 64 rows per
                // statement and 150 items it publishes 64, 128 and 150, so the smaller statements
                // after row 128 all wait for the last one.
                if ((i + 1) % MLTrackInserter::rowsPerStatement == 0 || i + 1 == count)
                    publish(i + 1);
            }
        } catch (...) {
            // An exception leaving the thread would terminate the program. The full count is
            // published although rows are lacking, so that a waiting caller wakes and finds the
            // flag.
            failed_.store(true, std::memory_order_release);
            publish(count);
        }
    }
    void publish(std::size_t made)
    {
        made_.store(made, std::memory_order_release);
        // One is enough, as only the thread that runs insert waits.
        made_.notify_one();
    }

    const std::vector<MLTrackItem>& items_;
    std::vector<MLTrackInserter::RowTexts>& texts_;
    // The number of leading rows whose texts are finished. The caller reads only below it and the
    // maker writes only at or above it.
    std::atomic<std::size_t> made_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_; // last: it starts once the rest is built
};

} // namespace

void MLTrackInserter::StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

MLTrackInserter::MLTrackInserter(std::shared_ptr<MLConnection> connection, std::shared_ptr<MLCommonRepository> common)
    : connection_(std::move(connection))
    , common_(std::move(common))
{
    auto held = connection_->lock();
    // A collator of its own lets the second thread work without sharing the connection's. When
    // there is no clone, insert makes the texts on the calling thread.
    textsCollator_ = connection_->collator().clone();
}

MLTrackInserter::~MLTrackInserter()
{
    auto held = connection_->lock(); // statements are finalized under the lock
    // Done by hand because the members' own destruction comes after `held` has released the lock.
    statements_.clear();
    clock_.reset();
    dataVersion_.reset();
}

// Touches nothing but its arguments, which is what lets it run on the second thread. Title,
// comment and year stay unset when the item has none; insert looks at the item, not at these
// texts, to decide on NULL.
void MLTrackInserter::makeRowTexts(const MLTrackItem& item, const TextCollator& collator, RowTexts& texts)
{
    texts.filePath = item.filePath.toStdString();
    texts.pathSearch = collator.searchText(item.filePath).toStdString();
    if (item.title)
        texts.title = item.title->toStdString();
    const QString shownTitle = item.shownTitle();
    // appendSortKey adds to what is there, so a key from an earlier use must go first.
    texts.titleKey.clear();
    collator.appendSortKey(shownTitle, texts.titleKey);
    texts.titleSearch = collator.searchText(shownTitle).toStdString();
    if (item.comment)
        texts.comment = item.comment->toStdString();
    if (item.year)
        texts.year = item.year->toStdString();
}

// Prepares `sql` into `statement` when it is not yet, for use again and again.
sqlite3_stmt* MLTrackInserter::kept(Statement& statement, const std::string& sql)
{
    if (!statement) {
        sqlite3* handle = connection_->database().getHandle();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(handle, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                               nullptr) != SQLITE_OK) {
            // After a failed prepare `raw` is null, which finalize accepts. `statement` stays
            // empty, so the next call tries to prepare again.
            sqlite3_finalize(raw);
            throw SQLite::Exception(handle, sqlite3_errcode(handle));
        }
        statement.reset(raw);
    }
    return statement.get();
}

sqlite3_stmt* MLTrackInserter::statementFor(std::size_t rows)
{
    Statement& statement = statements_[rows];
    // Asks first whether the statement exists, so the long SQL text is built only the first time a
    // row count is used.
    return statement ? statement.get() : kept(statement, insertSql(rows));
}

// The local time of a batch, as SQLite writes it; asked once per batch.
std::string MLTrackInserter::batchTime()
{
    sqlite3_stmt* clock = kept(clock_, "SELECT datetime('now', 'localtime')");
    std::string now;
    if (sqlite3_step(clock) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(clock, 0));
        // Copied before the reset, which ends the life of SQLite's text.
        now.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(clock, 0)));
    }
    sqlite3_reset(clock);
    return now;
}

// The ids kept stand for rows of this connection's file as it last saw it:
// a commit of another connection (another program on the same file) may
// have removed them.
void MLTrackInserter::forgetNamesIfChangedElsewhere()
{
    // The value changes when another connection commits but not for commits of this one, so ids
    // made by earlier batches here stay usable.
    sqlite3_stmt* dataVersion = kept(dataVersion_, "PRAGMA data_version");
    std::int64_t version = -1;
    if (sqlite3_step(dataVersion) == SQLITE_ROW)
        version = sqlite3_column_int64(dataVersion, 0);
    sqlite3_reset(dataVersion);
    // A failed read leaves -1 and forgets the names each time, even when the last value was -1
    // too.
    if (version != lastDataVersion_ || version < 0) {
        forgetNames();
    }
    lastDataVersion_ = version;
}

void MLTrackInserter::forgetNames()
{
    for (auto& names : names_)
        names.clear();
    // Both levels must be emptied together: nameId asks the last name first and would otherwise
    // still give an old id.
    lastNames_ = {};
}

std::optional<std::int64_t> MLTrackInserter::nameId(MLCommonItemType type, const std::optional<QString>& name,
                                                    bool allowEmpty)
{
    // No id means the column is stored as NULL. An empty name counts as none unless the caller
    // allows it, as insert does for the media type.
    if (!name || (name->isEmpty() && !allowEmpty))
        return std::nullopt;
    LastName& last = lastNames_[static_cast<std::size_t>(type)];
    // Neighbouring rows often share a name, and then one string comparison replaces the hash
    // lookup.
    if (last.known && last.name == *name)
        return last.id;
    auto& names = names_[static_cast<std::size_t>(type)];
    std::int64_t id = 0;
    if (const auto it = names.find(*name); it != names.end()) {
        id = it->second;
    } else {
        id = common_->getOrCreateId(type, *name);
        // A full map is emptied as a whole; dropped names are simply asked of the repository
        // again.
        if (names.size() >= maxNamesKept)
            names.clear();
        names.emplace(*name, id);
    }
    last = {*name, id, true};
    return id;
}

// A statement that fails is tried again row by row, so a failing item is
// logged and skipped and the others are kept.
void MLTrackInserter::insert(const std::vector<MLTrackItem>& items)
{
    if (items.empty())
        return;
    // Sized once and declared outside the transaction: the maker writes into it and SQLite reads
    // the bound texts from it without a copy.
    std::vector<RowTexts> texts(items.size());
    try {
        connection_->transaction([&] {
            // Comes before any nameId call, so that no outdated id is bound.
            forgetNamesIfChangedElsewhere();
            sqlite3* handle = connection_->database().getHandle();
            const std::string now = batchTime();
            std::optional<TextsMaker> maker;
            if (textsCollator_ && items.size() >= fewestForSecondThread) {
                maker.emplace(items, texts, *textsCollator_);
            } else {
                for (std::size_t i = 0; i < items.size(); ++i)
                    makeRowTexts(items[i], connection_->collator(), texts[i]);
            }
            // Binds `count` items from `first` and runs the statement; its error, else nothing.
            auto run = [&](std::size_t first, std::size_t count) -> std::optional<std::string> {
                if (maker)
                    maker->waitFor(first + count);
                sqlite3_stmt* statement = statementFor(count);
                sqlite3_reset(statement);
                // Absent values are not bound at all, so without this a row would take over the
                // value that the previous run left in the same place.
                sqlite3_clear_bindings(statement);
                for (std::size_t row = 0; row < count; ++row) {
                    const MLTrackItem& item = items[first + row];
                    const RowTexts& rowTexts = texts[first + row];
                    // SQLite counts parameters from 1: the third row (row 2) starts at 41, and its
                    // filePath, column 1, is parameter 42.
                    const int base = 1 + static_cast<int>(row) * columns;
                    auto bindString = [&](int column, const std::string& text) {
                        sqlite3_bind_text(statement, base + column, text.data(), static_cast<int>(text.size()),
                                          SQLITE_STATIC);
                    };
                    auto bindOptionalText = [&](int column, const std::optional<QString>& value,
                                                const std::string& text) {
                        // An empty but present value is stored as empty text, an absent one as
                        // NULL.
                        if (value)
                            bindString(column, text);
                    };
                    auto bindOptionalInt = [&](int column, const std::optional<std::int64_t>& value) {
                        if (value)
                            sqlite3_bind_int64(statement, base + column, *value);
                    };
                    bindOptionalText(0, item.title, rowTexts.title);
                    bindString(1, rowTexts.filePath);
                    sqlite3_bind_int64(statement, base + 2, item.duration);
                    bindOptionalText(3, item.comment, rowTexts.comment);
                    bindOptionalInt(4, item.track);
                    bindOptionalInt(5, item.tracks);
                    bindOptionalInt(6, item.disc);
                    bindOptionalInt(7, item.discs);
                    bindOptionalInt(8, item.bitrate);
                    bindOptionalInt(9, item.frequency);
                    bindOptionalText(10, item.year, rowTexts.year);
                    bindOptionalInt(11, nameId(MLCommonItemType::artist, item.artist, false));
                    bindOptionalInt(12, nameId(MLCommonItemType::album, item.album, false));
                    bindOptionalInt(13, nameId(MLCommonItemType::genre, item.genre, false));
                    bindOptionalInt(14, nameId(MLCommonItemType::mediaType, item.mediaType, true));
                    // A blob also when empty (data() is never null).
                    sqlite3_bind_blob(statement, base + 15, rowTexts.titleKey.data(),
                                      static_cast<int>(rowTexts.titleKey.size()), SQLITE_STATIC);
                    bindString(16, rowTexts.titleSearch);
                    bindString(17, rowTexts.pathSearch);
                    for (const int date : {18, 19})
                        bindString(date, now);
                }
                const int rc = sqlite3_step(statement);
                std::optional<std::string> error;
                // The message is copied before the reset, since later SQLite calls may overwrite
                // it.
                if (rc != SQLITE_DONE)
                    error = sqlite3_errmsg(handle);
                sqlite3_reset(statement);
                return error;
            };
            // Full statements, then the rest in halving ones (32, 16, ... 1
            // rows): a few statements serve every size of batch.
            for (std::size_t first = 0, count = 0; first < items.size(); first += count) {
                count = rowsPerStatement;
                // At least one item is left here, so the halving ends at 1 or above and the loop
                // always advances. With 64 rows per statement, 100 items go as 64, 32 and 4.
                while (count > items.size() - first)
                    count /= 2;
                std::optional<std::string> error;
                try {
                    error = run(first, count);
                } catch (const SQLite::Exception& e) {
                    error = e.what();
                }
                // A single row can't be split further, so its error is logged at once.
                if (!error || count == 1) {
                    if (error)
                        logger_.error("%@ item error. Item path: %@. Error: %@",
                                      {"Insert", items[first].filePath, *error});
                    continue;
                }
                // The error of the whole statement is not logged; each row runs again alone and
                // reports its own.
                for (std::size_t row = first; row < first + count; ++row) {
                    try {
                        error = run(row, 1);
                    } catch (const SQLite::Exception& e) {
                        error = e.what();
                    }
                    if (error)
                        logger_.error("%@ item error. Item path: %@. Error: %@",
                                      {"Insert", items[row].filePath, *error});
                }
            }
        });
    } catch (const std::exception& e) {
        forgetNames(); // names made in the batch went with its transaction
        // The error ends in the log: insert returns normally, and the caller is not told that the
        // batch was lost.
        logger_.error("%@ items error: %@", {"Insert", e.what()});
    }
}

} // namespace kavio
