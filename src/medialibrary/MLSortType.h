// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kavio {

// A sort order of the songs list. Each raw value is the name of a `tracks`
// column and is what the settings keep.
enum class MLSortType {
    title,
    artist,
    album,
    genre,
    mediaType,
    filePath,
    duration,
    comment,
    track,
    tracks,
    disc,
    discs,
    bitrate,
    frequency,
    playCount,
    rating,
    year,
    addedAt,
    updatedAt,
    lastPlayed,
};

inline constexpr std::array<MLSortType, 20> allMLSortTypes{
    MLSortType::title,    MLSortType::artist,   MLSortType::album,   MLSortType::genre,     MLSortType::mediaType,
    MLSortType::filePath, MLSortType::duration, MLSortType::comment, MLSortType::track,     MLSortType::tracks,
    MLSortType::disc,     MLSortType::discs,    MLSortType::bitrate, MLSortType::frequency, MLSortType::playCount,
    MLSortType::rating,   MLSortType::year,     MLSortType::addedAt, MLSortType::updatedAt, MLSortType::lastPlayed,
};

// The raw value ("title" ... "lastPlayed"). A compile-time constant text:
// safe to put into SQL.
const char* rawValue(MLSortType type);

// The sort type of a raw value; nothing for any other text.
std::optional<MLSortType> mlSortTypeFromRaw(const QString& raw);

} // namespace kavio
