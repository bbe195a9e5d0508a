// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/log/LogLevel.h"

#include <functional>
#include <string>

namespace kavio {

// Where every log message also goes while a sink is set: the tests read
// the log through it. Thread-safe.
class LogSink {
public:
    using Function = std::function<void(LogLevel, const std::string& category, const std::string& message)>;
    // Sets the sink (an empty function: none).
    static void set(Function sink);
    // Hands a message to the sink, if one is set (Logger does).
    static void deliver(LogLevel level, const std::string& category, const std::string& message);
};

} // namespace kavio
