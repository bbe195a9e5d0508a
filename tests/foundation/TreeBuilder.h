// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <string>

namespace kavio::test {

// Writes small file trees for the walk tests.
inline void writeFile(const std::filesystem::path& p, const std::string& content = "x")
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

} // namespace kavio::test
