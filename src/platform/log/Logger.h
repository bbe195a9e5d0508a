// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace kavio {

// Turns a value into the text that replaces a placeholder. Specialise for
// further types (QtLogText.h does it for Qt's string and URL types).
template <typename T, typename = void>
struct LogText;

template <>
struct LogText<std::string> {
    static std::string text(const std::string& v) { return v; }
};
template <>
struct LogText<std::string_view> {
    static std::string text(std::string_view v) { return std::string(v); }
};
template <>
struct LogText<const char*> {
    static std::string text(const char* v) { return v ? std::string(v) : std::string("(null)"); }
};
template <>
struct LogText<char*> {
    static std::string text(const char* v) { return LogText<const char*>::text(v); }
};
template <std::size_t N>
struct LogText<char[N]> {
    static std::string text(const char (&v)[N]) { return std::string(v); }
};
template <>
struct LogText<bool> {
    static std::string text(bool v) { return v ? "true" : "false"; }
};
template <typename T>
struct LogText<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string text(T v) { return std::to_string(v); }
};
template <typename T>
struct LogText<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string text(T v);
};
template <>
struct LogText<std::filesystem::path> {
    static std::string text(const std::filesystem::path& v) { return v.string(); }
};

std::string logTextOfDouble(double v);

template <typename T>
std::string LogText<T, std::enable_if_t<std::is_floating_point_v<T>>>::text(T v)
{
    return logTextOfDouble(static_cast<double>(v));
}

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
// Output goes to syslog (the journal), and to stderr when KAVIO_LOG=stderr.
// Thread-safe: may be used from any thread.
class Logger {
public:
    enum class Level { Debug, Info, Error };

    explicit Logger(std::string category);

    const std::string& category() const { return category_; }
    static const char* subsystem();

    void debug(std::string_view format, std::initializer_list<LogArg> args = {}) const
    {
        log(Level::Debug, format, args);
    }
    void info(std::string_view format, std::initializer_list<LogArg> args = {}) const
    {
        log(Level::Info, format, args);
    }
    void error(std::string_view format, std::initializer_list<LogArg> args = {}) const
    {
        log(Level::Error, format, args);
    }
    void log(Level level, std::string_view format, std::initializer_list<LogArg> args) const;

    // Fills the placeholders of `format` from `args` ("(null)" when too few).
    static std::string format(std::string_view format, std::initializer_list<LogArg> args);

    // A URL as it may be logged: user-info, query and fragment removed.
    static std::string redactUrl(std::string_view url);

    // Every message also goes to the sink while one is set (tests read it).
    using Sink = std::function<void(Level, const std::string& category, const std::string& message)>;
    static void setSink(Sink sink);

private:
    std::string category_;
};

} // namespace kavio
