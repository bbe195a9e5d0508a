// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <mutex>

namespace kavio {

class MLDatabase;

// Holds the library database for the track writes of the library controller
// (removals, imports, saved tag edits). Set on the main thread when a library
// file opens; read from any thread (imports run in the background).
class MLSongsManager {
public:
    void setDatabase(std::shared_ptr<MLDatabase> database)
    {
        std::lock_guard lock(mutex_);
        database_ = std::move(database);
    }
    std::shared_ptr<MLDatabase> database() const
    {
        std::lock_guard lock(mutex_);
        return database_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<MLDatabase> database_;
};

} // namespace kavio
