// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace kavio {

class Logger;

class MLConnection;

// Copies the pages of the library's write-ahead journal back into the file
// (SQLite's checkpoint) on a thread and a connection of its own, so the
// thread that commits doesn't do it: an import commits a batch of rows while
// the next is read, and each checkpoint (writing the pages and waiting for
// the disk) cost the commit that crossed SQLite's threshold as much as
// storing the batch.
//
// A commit that leaves at least `startFrames` pages in the journal wakes the
// thread; its checkpoints never wait for the connection that writes, nor
// make it wait (SQLite's passive checkpoint). A commit that leaves more
// than `ownFrames` pages (one large transaction, or the thread fell behind)
// checkpoints on its own connection as SQLite does by default, so the
// journal stays bounded, and the reads that follow a large transaction
// don't share the machine with its checkpoint. Nothing committed is
// less durable for it: a checkpoint only moves pages that are already safe
// in the journal.
class MLCheckpointer {
public:
    static constexpr int startFrames = 1000; // SQLite's own threshold
    static constexpr int ownFrames = 4000; // 16 MiB of pages

    // Takes over the checkpoints of `connection`, whose file at `path` is in
    // the write-ahead journal mode. When a second connection can't be
    // opened, the checkpoints stay SQLite's own (logged).
    MLCheckpointer(std::shared_ptr<MLConnection> connection, const QString& path);
    // Hands the checkpoints back to the connection, after the running one.
    ~MLCheckpointer();
    MLCheckpointer(const MLCheckpointer&) = delete;
    MLCheckpointer& operator=(const MLCheckpointer&) = delete;

    // The checkpoints the thread has run (for tests).
    int checkpointsRun() const;

private:
    static int onCommit(void* self, sqlite3* connection, const char* database, int frames);
    void run();

    static const Logger logger_;
    std::shared_ptr<MLConnection> connection_;
    sqlite3* own_ = nullptr; // used by the thread only
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    int checkpointsRun_ = 0;
    std::thread thread_;
};

} // namespace kavio
