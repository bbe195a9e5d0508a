// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSearchFields.h"

namespace kavio {

// Turns a list of sort types into bits, one per type's numeric value, so order and repeats make no
// difference.
MLSearchFields::MLSearchFields(std::initializer_list<MLSortType> fields)
{
    for (const MLSortType field : fields)
        add(field);
}

// A column left out of this list stays out of the set, and has() answers false for it.
MLSearchFields MLSearchFields::songsColumns()
{
    return {MLSortType::artist,    MLSortType::title,    MLSortType::album,   MLSortType::duration,
            MLSortType::track,     MLSortType::tracks,   MLSortType::disc,    MLSortType::discs,
            MLSortType::genre,     MLSortType::year,     MLSortType::bitrate, MLSortType::frequency,
            MLSortType::mediaType, MLSortType::filePath, MLSortType::addedAt, MLSortType::updatedAt};
}

} // namespace kavio
