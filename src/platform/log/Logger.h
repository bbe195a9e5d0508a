// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/log/LogLevel.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kavio {

// Turns a value into the text that replaces a placeholder. Specialise for
// further types (QtLogText.h does it for Qt's string and URL types). The
// texts of the built-in types are made in Logger.cpp.
template <typename T, typename = void>
struct LogText;

std::string logTextOfSigned(long long v);
std::string logTextOfUnsigned(unsigned long long v);
std::string logTextOfDouble(double v);

template <>
struct LogText<std::string> {
    static std::string text(const std::string& v);
};
template <>
struct LogText<std::string_view> {
    static std::string text(std::string_view v);
};
template <>
struct LogText<const char*> {
    static std::string text(const char* v);
};
template <>
struct LogText<char*> {
    static std::string text(const char* v) { return LogText<const char*>::text(v); }
};
template <std::size_t N>
struct LogText<char[N]> {
    static std::string text(const char (&v)[N]) { return LogText<const char*>::text(v); }
};
template <>
struct LogText<bool> {
    static std::string text(bool v);
};
template <typename T>
struct LogText<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string text(T v)
    {
        if constexpr (std::is_signed_v<T>)
            return logTextOfSigned(v);
        else
            return logTextOfUnsigned(v);
    }
};
template <typename T>
struct LogText<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string text(T v) { return logTextOfDouble(static_cast<double>(v)); }
};
// Paths (std::filesystem::path): whatever gives its text with string().
template <typename T>
struct LogText<T, std::enable_if_t<std::is_same_v<decltype(std::declval<const T&>().string()), std::string>>> {
    static std::string text(const T& v) { return v.string(); }
};

// One argument of a log message, already turned into text.
class LogArg {
public:
    template <typename T>
    LogArg(const T& v) // NOLINT: implicit on purpose
        : text_(LogText<std::remove_cv_t<std::decay_t<T>>>::text(v))
    {
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The program's logger: one per class, the class name as its category and
// the application id as its subsystem. Messages are format strings whose
// "%@" and "%d" placeholders are filled, in order, from the arguments; "%%"
// is a percent sign. Outside text is only ever passed as an argument.
// Output goes to syslog (the journal), and to stderr when KAVIO_LOG=stderr;
// tests read it through LogSink. Thread-safe: may be used from any thread.
//
// A class keeps its logger out of its header, so a change here rebuilds
// only the files that log:
//   class Foo { ... static const Logger log_; };        // Foo.h: class Logger;
//   const Logger Foo::log_{"Foo"};                       // Foo.cpp
class Logger {
public:
    using Level = LogLevel;

    explicit Logger(std::string category);

    const std::string& category() const { return category_; }
    static const char* subsystem();

    void debug(std::string_view format, std::initializer_list<LogArg> args = {}) const;
    void info(std::string_view format, std::initializer_list<LogArg> args = {}) const;
    void error(std::string_view format, std::initializer_list<LogArg> args = {}) const;
    void log(Level level, std::string_view format, std::initializer_list<LogArg> args) const;

    // Fills the placeholders of `format` from `args` ("(null)" when too few).
    static std::string format(std::string_view format, std::initializer_list<LogArg> args);

    // A URL as it may be logged: user-info, query and fragment removed.
    static std::string redactUrl(std::string_view url);

private:
    std::string category_;
};

} // namespace kavio
