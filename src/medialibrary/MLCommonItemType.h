// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// Which name table a name lookup uses.
enum class MLCommonItemType {
    artist, // artists(artistId, name)
    album, // albums(albumId, name)
    mediaType, // mediaTypes(mediaTypeId, name)
    genre, // genres(genreId, name)
};

} // namespace kavio
