// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/log/LogSink.h"

#include <mutex>

namespace kavio {

namespace {

// Keeps one sink function for the whole process behind a mutex; set() replaces it and deliver()
// calls it on the thread that logs.
struct Slot {
    std::mutex mutex;
    LogSink::Function sink;
};

Slot& slot()
{
    // Never deleted, so a message logged while static objects are being destroyed still finds a
    // live mutex.
    static auto* s = new Slot();
    return *s;
}

} // namespace

void LogSink::set(Function sink)
{
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void LogSink::deliver(LogLevel level, const std::string& category, const std::string& message)
{
    Slot& s = slot();
    // Held during the call too: once set() returns, the old sink is no longer running. The sink
    // itself must not log or call set(), as this mutex is not recursive.
    std::lock_guard lock(s.mutex);
    if (s.sink)
        s.sink(level, category, message);
}

} // namespace kavio
