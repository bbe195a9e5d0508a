// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSortType.h"

namespace kavio {

// Maps sort orders to the fixed names the settings keep, and back. The switch holds the one table
// of names, and the reverse lookup searches it through allMLSortTypes, so both directions agree. A
// value outside the enumerators, such as one from a cast, falls past the switch and yields
// "title".
const char* rawValue(MLSortType type)
{
    switch (type) {
    case MLSortType::title:
        return "title";
    case MLSortType::artist:
        return "artist";
    case MLSortType::album:
        return "album";
    case MLSortType::genre:
        return "genre";
    case MLSortType::mediaType:
        return "mediaType";
    case MLSortType::filePath:
        return "filePath";
    case MLSortType::duration:
        return "duration";
    case MLSortType::comment:
        return "comment";
    case MLSortType::track:
        return "track";
    case MLSortType::tracks:
        return "tracks";
    case MLSortType::disc:
        return "disc";
    case MLSortType::discs:
        return "discs";
    case MLSortType::bitrate:
        return "bitrate";
    case MLSortType::frequency:
        return "frequency";
    case MLSortType::playCount:
        return "playCount";
    case MLSortType::rating:
        return "rating";
    case MLSortType::year:
        return "year";
    case MLSortType::addedAt:
        return "addedAt";
    case MLSortType::updatedAt:
        return "updatedAt";
    case MLSortType::lastPlayed:
        return "lastPlayed";
    }
    return "title";
}

// Compares the text with the name of each entry in allMLSortTypes, so a new enumerator must join
// that array to be read back. Case counts: "year" gives year, "Year" gives nothing.
std::optional<MLSortType> mlSortTypeFromRaw(const QString& raw)
{
    for (MLSortType type : allMLSortTypes) {
        if (raw == QLatin1String(rawValue(type)))
            return type;
    }
    return std::nullopt;
}

} // namespace kavio
