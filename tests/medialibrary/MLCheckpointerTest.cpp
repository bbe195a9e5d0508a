// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "medialibrary/MLCheckpointer.h"
#include "medialibrary/MLConnection.h"
#include "support/TestEnvironment.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace kavio {
namespace {

using test::scalar;

std::shared_ptr<MLConnection> openJournaled(const QString& path)
{
    SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    database.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                  "CREATE TABLE rows (id INTEGER PRIMARY KEY, payload BLOB NOT NULL)");
    return std::make_shared<MLConnection>(std::move(database), QString());
}

// Commits `pages` pages' worth of new rows (4 KiB each), one transaction.
void commitPages(MLConnection& connection, int pages)
{
    connection.transaction([&] {
        SQLite::Statement insert(connection.database(), "INSERT INTO rows (payload) VALUES (zeroblob(3900))");
        for (int i = 0; i < pages; ++i) {
            insert.reset();
            insert.exec();
        }
    });
}

// The pages of the file itself (not counting those still only in the journal).
std::int64_t pagesInFile(const QString& path) { return QFileInfo(path).size() / 4096; }

std::int64_t rowsStored(MLConnection& connection)
{
    auto held = connection.lock();
    return scalar(connection.database(), "SELECT COUNT(*) FROM rows");
}

TEST(MLCheckpointer, CheckpointsRunOnItsOwnThreadAndNothingIsLost)
{
    const QString path = test::newLibraryPath();
    const auto connection = openJournaled(path);
    const std::int64_t pagesBefore = pagesInFile(path);
    {
        MLCheckpointer checkpointer(connection, path);
        // Below the threshold nothing is asked of the thread.
        commitPages(*connection, MLCheckpointer::startFrames / 4);
        EXPECT_EQ(checkpointer.checkpointsRun(), 0);
        // Past it, the commit returns without the checkpoint, which the
        // thread makes: the pages arrive in the file.
        commitPages(*connection, MLCheckpointer::startFrames);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (checkpointer.checkpointsRun() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(checkpointer.checkpointsRun(), 1);
        EXPECT_GE(pagesInFile(path), pagesBefore + MLCheckpointer::startFrames);
        EXPECT_EQ(rowsStored(*connection), MLCheckpointer::startFrames / 4 + MLCheckpointer::startFrames);

        // A transaction larger than the bound is checkpointed by its own
        // commit, before it returns; the thread is not asked.
        const std::int64_t pagesBeforeLarge = pagesInFile(path);
        commitPages(*connection, MLCheckpointer::ownFrames);
        EXPECT_GE(pagesInFile(path), pagesBeforeLarge + MLCheckpointer::ownFrames);
        EXPECT_EQ(checkpointer.checkpointsRun(), 1);
    }
    // Handed back, the connection checkpoints in its own commits again:
    // the file holds the new pages as soon as the commit returned.
    const std::int64_t pagesHandedBack = pagesInFile(path);
    commitPages(*connection, MLCheckpointer::startFrames * 2);
    EXPECT_GE(pagesInFile(path), pagesHandedBack + MLCheckpointer::startFrames * 2);

    SQLite::Database reader(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(scalar(reader, "SELECT COUNT(*) FROM rows"),
              MLCheckpointer::startFrames / 4 + MLCheckpointer::startFrames * 3 + MLCheckpointer::ownFrames);
    SQLite::Statement check(reader, "PRAGMA integrity_check");
    ASSERT_TRUE(check.executeStep());
    EXPECT_EQ(check.getColumn(0).getString(), "ok");
}

} // namespace
} // namespace kavio
