// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// How much a log message matters (Logger::Level).
enum class LogLevel { Debug, Info, Error };

} // namespace kavio
