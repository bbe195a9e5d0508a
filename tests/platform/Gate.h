// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kavio::test {

// A counter threads can wait on: `waitFor(n)` returns once it reached n, or
// false after a generous timeout so a broken queue fails a test instead of
// hanging it.
class Gate {
public:
    void add(int n = 1)
    {
        std::lock_guard lock(mutex_);
        count_ += n;
        changed_.notify_all();
    }
    bool waitFor(int n, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return count_ >= n; });
    }
    int count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

} // namespace kavio::test
