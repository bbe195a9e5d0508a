// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLCheckpointer.h"

#include "platform/log/Logger.h"
#include "medialibrary/MLConnection.h"
#include "platform/QtLogText.h"

#include <sqlite3.h>

#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

namespace kavio {

const Logger MLCheckpointer::logger_{"MLCheckpointer"};

namespace {

constexpr int lowerPriority = 10; // a nice value

} // namespace

MLCheckpointer::MLCheckpointer(std::shared_ptr<MLConnection> connection, const QString& path)
    : connection_(std::move(connection))
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &own_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        logger_.error("Can't open a second connection for checkpoints (%@); the connection that commits makes them",
                      {own_ ? sqlite3_errmsg(own_) : sqlite3_errstr(rc)});
        sqlite3_close(own_);
        own_ = nullptr;
        return;
    }
    // A connection takes up the journal when it first reads the file; until
    // then its checkpoints would do nothing.
    sqlite3_stmt* mode = nullptr;
    bool journaled = false;
    if (sqlite3_prepare_v2(own_, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        journaled = text && std::string_view(text) == "wal";
    }
    sqlite3_finalize(mode);
    if (!journaled) {
        logger_.error("The second connection doesn't see the write-ahead journal (%@); the connection that commits "
                      "makes the checkpoints",
                      {sqlite3_errmsg(own_)});
        sqlite3_close(own_);
        own_ = nullptr;
        return;
    }
    thread_ = std::thread([this] { run(); });
    auto held = connection_->lock();
    sqlite3_wal_hook(connection_->database().getHandle(), &MLCheckpointer::onCommit, this);
}

MLCheckpointer::~MLCheckpointer()
{
    if (!own_)
        return;
    {
        auto held = connection_->lock();
        sqlite3_wal_autocheckpoint(connection_->database().getHandle(), startFrames); // replaces the hook
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    sqlite3_close(own_);
}

int MLCheckpointer::checkpointsRun() const
{
    std::lock_guard lock(mutex_);
    return checkpointsRun_;
}

// Runs on the committing thread, after its commit, under the connection's lock.
int MLCheckpointer::onCommit(void* self, sqlite3* connection, const char* database, int frames)
{
    auto* checkpointer = static_cast<MLCheckpointer*>(self);
    if (frames >= ownFrames) {
        sqlite3_wal_checkpoint_v2(connection, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (frames >= startFrames) {
        {
            std::lock_guard lock(checkpointer->mutex_);
            checkpointer->wanted_ = true;
        }
        checkpointer->wake_.notify_one();
    }
    return SQLITE_OK;
}

void MLCheckpointer::run()
{
    // Below the threads that read the library: the pages wait in the
    // journal, where they are safe, while the songs list loads.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), lowerPriority);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (stopping_)
            return;
        wanted_ = false;
        lock.unlock();
        const int rc = sqlite3_wal_checkpoint_v2(own_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // Busy: another checkpoint runs; the next commit asks again.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            logger_.error("Checkpoint of the library failed: %@", {sqlite3_errmsg(own_)});
        lock.lock();
        ++checkpointsRun_;
    }
}

} // namespace kavio
