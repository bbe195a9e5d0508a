// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/log/Logger.h"
#include "platform/log/LogSink.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace kavio {

namespace {

// Turns a format string and arguments that are already text into one message and sends it out. The
// level methods hand over to log(), which formats once, passes the result to LogSink, prints it to
// stderr if the environment asks for that, and then writes it to syslog. The stderr choice is read
// at the first message and kept, so changing the variable later has no effect.
bool logToStderr()
{
    static const bool on = [] {
        const char* v = std::getenv("KAVIO_LOG");
        return v && std::strcmp(v, "stderr") == 0;
    }();
    return on;
}

void openSyslogOnce()
{
    // Threads may log their first message at the same moment; the flag lets one of them open
    // syslog while the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { openlog("kavio", LOG_PID, LOG_USER); });
}

const char* levelName(Logger::Level level)
{
    switch (level) {
    case Logger::Level::Debug:
        return "debug";
    case Logger::Level::Info:
        return "info";
    case Logger::Level::Error:
        return "error";
    }
    return "";
}

} // namespace

std::string logTextOfSigned(long long v) { return std::to_string(v); }
std::string logTextOfUnsigned(unsigned long long v) { return std::to_string(v); }

std::string logTextOfDouble(double v)
{
    // The stream's default precision gives six significant digits: 0.1234567 becomes "0.123457".
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string LogText<std::string>::text(const std::string& v) { return v; }
std::string LogText<std::string_view>::text(std::string_view v) { return std::string(v); }
// Building a std::string from a null pointer is undefined, so null gets a text of its own.
std::string LogText<const char*>::text(const char* v) { return v ? std::string(v) : std::string("(null)"); }
std::string LogText<bool>::text(bool v) { return v ? "true" : "false"; }

Logger::Logger(std::string category)
    : category_(std::move(category))
{
}

const char* Logger::subsystem() { return "org.kavio.Kavio"; }

std::string Logger::format(std::string_view format, std::initializer_list<LogArg> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A '%' at the very end, or before a character not handled below, is copied as it stands.
        // "50%% of %d" with the argument 8 gives "50% of 8".
        if (c == '%' && i + 1 < format.size()) {
            const char k = format[i + 1];
            if (k == '@' || k == 'd') {
                // Both placeholders take the next argument whatever its type was. Its text is
                // appended and not scanned again, so a '%' inside it stays as it is; arguments
                // left over are ignored.
                out += next != args.end() ? (next++)->text() : std::string("(null)");
                ++i;
                continue;
            }
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string Logger::redactUrl(std::string_view url)
{
    std::string u(url);
    const auto schemeEnd = u.find("://");
    if (schemeEnd != std::string::npos) {
        const auto hostStart = schemeEnd + 3;
        const auto authorityEnd = u.find_first_of("/?#", hostStart);
        // Searches backwards from the end of the authority, so an '@' within the password goes
        // too: after the scheme, "u:p@q@host/x" becomes "host/x". An '@' in the path lies beyond
        // the search and is kept.
        const auto at = u.rfind('@', authorityEnd == std::string::npos ? u.size() : authorityEnd);
        if (at != std::string::npos && at >= hostStart)
            u.erase(hostStart, at + 1 - hostStart);
    }
    // Done for text without "://" as well, cutting at whichever of the two characters comes first.
    const auto cut = u.find_first_of("?#");
    if (cut != std::string::npos)
        u.erase(cut);
    return u;
}

void Logger::debug(std::string_view format, std::initializer_list<LogArg> args) const
{
    log(Level::Debug, format, args);
}

void Logger::info(std::string_view format, std::initializer_list<LogArg> args) const { log(Level::Info, format, args); }

void Logger::error(std::string_view format, std::initializer_list<LogArg> args) const
{
    log(Level::Error, format, args);
}

void Logger::log(Level level, std::string_view fmt, std::initializer_list<LogArg> args) const
{
    // Formatted before any output is chosen, so the destinations get the same text, and at every
    // level.
    const std::string message = format(fmt, args);
    LogSink::deliver(level, category_, message);
    if (logToStderr())
        std::fprintf(stderr, "%s [%s] %s: %s\n", subsystem(), category_.c_str(), levelName(level), message.c_str());
    openSyslogOnce();
    const int priority = level == Level::Error ? LOG_ERR : level == Level::Info ? LOG_INFO : LOG_DEBUG;
    // The message goes in as an argument, not as the format, so syslog does not read a '%' in it
    // as a conversion.
    syslog(priority, "[%s] %s", category_.c_str(), message.c_str());
}

} // namespace kavio
