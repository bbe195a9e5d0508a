// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/log/LogLevel.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace kavio::test {

// Points HOME and the XDG folders at a fresh private folder of this process.
void prepareEnvironment();

// The private folder prepareEnvironment made (the test HOME).
std::filesystem::path testHome();

// A new empty folder below the test HOME.
std::filesystem::path makeTempDir(const std::string& prefix = "t");

// Source and build trees of the project.
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// Collects every log message while it lives.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string category;
        std::string message;
    };
    LogCapture();
    ~LogCapture();
    std::vector<Entry> entries() const;
    bool contains(const std::string& text) const;
    bool containsError(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace kavio::test
