// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestEnvironment.h"

#include "platform/log/LogSink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace kavio::test {

namespace {
// Gives a test program a private home folder and lets tests look into the log.
// prepareEnvironment() must run first, and before code that reads these variables, because it
// fills this path, which testHome() and makeTempDir() then build on. LogCapture is separate from
// that: it installs a handler in LogSink that stores messages under a mutex, and its queries take
// the same mutex.
std::filesystem::path g_home;
}

void prepareEnvironment()
{
    // mkdtemp replaces the six X in place, so this must be a writable string; afterwards it holds
    // the real folder name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kavio-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("can't make the test folder");
    g_home = tmpl;
    const auto make = [](const std::filesystem::path& p) {
        // The mode is set explicitly because create_directories leaves it to the umask, and a
        // runtime folder must be open to its owner only.
        std::filesystem::create_directories(p);
        ::chmod(p.c_str(), 0700);
        return p.string();
    };
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_DATA_HOME", make(g_home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", make(g_home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", make(g_home / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", make(g_home / "runtime").c_str(), 1);
    // The final 0 keeps a value already in the environment, unlike the folders above, which are
    // always replaced.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KAVIO_AUDIO_DEVICE", "none", 0);
    std::atexit([] {
        std::error_code ec;
        // Being set is enough, even to an empty value, to keep the folder.
        if (!std::getenv("KAVIO_KEEP_TEST_HOME"))
            std::filesystem::remove_all(g_home, ec);
    });
}

std::filesystem::path testHome() { return g_home; }

std::filesystem::path makeTempDir(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    // The counter is shared by all prefixes: "skin" then "t" gives skin-1 and t-2.
    auto dir = g_home / "tmp" / (prefix + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path sourceDir() { return KAVIO_SOURCE_DIR; }
std::filesystem::path binaryDir() { return KAVIO_BINARY_DIR; }

LogCapture::LogCapture()
{
    LogSink::set([this](LogLevel level, const std::string& category, const std::string& message) {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, category, message});
    });
}

// The handler holds this object's pointer, so it is replaced before the mutex and the entries are
// destroyed.
LogCapture::~LogCapture() { LogSink::set({}); }

std::vector<LogCapture::Entry> LogCapture::entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

bool LogCapture::contains(const std::string& text) const
{
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e.message.find(text) != std::string::npos)
            return true;
    return false;
}

bool LogCapture::containsError(const std::string& text) const
{
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e.level == LogLevel::Error && e.message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace kavio::test
