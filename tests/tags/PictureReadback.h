// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <vector>

namespace kavio::test {

// The pictures of a file as its own format's TagLib API lists them, for
// checking what a save wrote without going through the code under test.
struct PictureInfo {
    QString mimeType;
    int type = -1; // ID3v2/FLAC picture type (3 = front cover); -1 when the format has none
    QString description;
    QByteArray data;
};

std::vector<PictureInfo> picturesOf(const std::filesystem::path& file);

} // namespace kavio::test
