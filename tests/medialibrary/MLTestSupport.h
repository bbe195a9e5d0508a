// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLTrackItem.h"

#include <QString>

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavio::test {

// A library file path in a fresh temporary folder.
QString newLibraryPath(const std::string& prefix = "ml");

// A second, plain connection on a library file, to look at what is stored.
SQLite::Database inspect(const QString& path);

// One row's scalar of a query on a plain connection.
std::int64_t scalar(SQLite::Database& db, const std::string& sql);

// A new track for saving (track id 0).
MLTrackItem makeTrack(const QString& path, const QString& title, const QString& artist = {}, const QString& album = {},
                      const QString& genre = {}, const QString& mediaType = "MP3");

} // namespace kavio::test
