// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kavio {

// One file's tags, audio properties and cover picture, as the tag bridge
// reads and writes them. A plain value: copying an item copies every field.
// A field that a read did not find is empty (std::nullopt); an empty text is
// a different value from an absent one. Each text field names the property
// key it is read from and written to.
struct TagLibItem {
    std::optional<QString> path; // the path given to the read; never written to a file
    std::optional<QString> title; // "TITLE"
    std::optional<QString> album; // "ALBUM"
    std::optional<QString> artist; // "ARTIST"
    std::optional<QString> albumArtist; // "ALBUMARTIST"
    std::optional<QString> subtitle; // "SUBTITLE"
    std::optional<int> trackNumber; // "TRACKNUMBER", part before "/"
    std::optional<int> totalTracksNumber; // "TRACKNUMBER", part after "/"
    std::optional<int> discNumber; // "DISCNUMBER", part before "/"
    std::optional<int> totalDiscsNumber; // "DISCNUMBER", part after "/"
    std::optional<QString> date; // "DATE"
    std::optional<QString> originalDate; // "ORIGINALDATE"
    std::optional<QString> genre; // "GENRE"
    std::optional<QString> comment; // "COMMENT"
    std::optional<QString> titleSort; // "TITLESORT"
    std::optional<QString> albumSort; // "ALBUMSORT"
    std::optional<QString> artistSort; // "ARTISTSORT"
    std::optional<QString> albumArtistSort; // "ALBUMARTISTSORT"
    std::optional<QString> composerSort; // "COMPOSERSORT"
    std::optional<QString> composer; // "COMPOSER"
    std::optional<QString> lyricist; // "LYRICIST"
    std::optional<QString> conductor; // "CONDUCTOR"
    std::optional<QString> remixer; // "REMIXER"
    std::optional<QString> isrc; // "ISRC"
    std::optional<QString> asin; // "ASIN"
    std::optional<int> bpm; // "BPM"
    std::optional<QString> copyright; // "COPYRIGHT"
    std::optional<QString> encodedBy; // "ENCODEDBY"
    std::optional<QString> mood; // "MOOD"
    std::optional<QString> media; // "MEDIA"
    std::optional<QString> label; // "LABEL"
    std::optional<QString> catalogNumber; // "CATALOGNUMBER"
    std::optional<QString> barcode; // "BARCODE"
    std::optional<QString> releaseCountry; // "RELEASECOUNTRY"
    std::optional<QString> releaseStatus; // "RELEASESTATUS"
    std::optional<QString> releaseType; // "RELEASETYPE"
    std::optional<QString> isCompilation; // "COMPILATION" (text; the tag editor treats "1" as set)
    std::optional<int> length; // audio length in whole seconds
    std::optional<int> bitrate; // kb/s
    std::optional<int> sampleRate; // Hz
    std::optional<int> channels; // number of channels
    std::optional<QString> codec; // the codec's name ("MP3", "FLAC", "AAC"...; TagAudioFacts)
    std::optional<int> bitsPerSample; // where the format keeps it (lossless and PCM formats)
    std::optional<qint64> fileSize; // bytes
    std::optional<QByteArray> albumImageData; // the cover picture's bytes (the first picture of the file)

    bool operator==(const TagLibItem&) const = default;
};

} // namespace kavio
