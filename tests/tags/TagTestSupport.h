// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fixtures/audio/AudioFixtures.h"
#include "tags/TagLibItem.h"
#include "tags/TagProperties.h"

#include <QString>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kavio::test {

// Shared helpers for the tag tests, which turn expected values into a TagLibItem and make items
// easy to compare and to print. Expected texts go through a property map and the same reader the
// program uses, so an expected item follows the same rules as a read one. Another helper fills an
// item for writing tests, and one strips what isn't a tag before a comparison. The printer sits in
// the item's own namespace, where GoogleTest looks for it.
inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The tag fields a property map holding `expected` reads as.
inline TagLibItem itemFromExpected(const std::map<std::string, std::string>& expected)
{
    TagLib::PropertyMap map;
    // Each key gets a list of exactly one value, so a multi-valued tag can't be expressed here.
    // Both key and value are taken as UTF-8.
    for (const auto& [key, value] : expected)
        map.replace(TagLib::String(key, TagLib::String::UTF8),
                    TagLib::StringList(TagLib::String(value, TagLib::String::UTF8)));
    TagLibItem item;
    // Number texts are parsed on the way: a TRACKNUMBER of "3/12" fills trackNumber with 3 and
    // totalTracksNumber with 12.
    TagProperties::readAllFields(map, item);
    return item;
}

// Only the tag fields of an item (no path, audio properties or picture).
inline TagLibItem tagFieldsOnly(TagLibItem item)
{
    // The item came by value, so the caller's own copy keeps these fields. A field added to
    // TagLibItem that isn't a tag needs a reset here too, or it will take part in comparisons.
    item.path.reset();
    item.length.reset();
    item.bitrate.reset();
    item.sampleRate.reset();
    item.channels.reset();
    item.codec.reset();
    item.bitsPerSample.reset();
    item.fileSize.reset();
    item.albumImageData.reset();
    return item;
}

// An item with every tag field set to a distinct value.
inline TagLibItem everyField(const QString& path, const QString& mark)
{
    TagLibItem i;
    i.path = path;
    // Appends the mark to the field's name, so with the mark "x" the album is "Album x". Two calls
    // with different marks differ in these texts, and a value that lands in the wrong field can be
    // recognised by its name.
    auto t = [&](const char* base) { return QString::fromUtf8(base) + QLatin1Char(' ') + mark; };
    // The accent and the check mark make a wrong encoding show up, since Latin-1 has no check
    // mark.
    i.title = t("Títle ✓");
    i.album = t("Album");
    i.artist = t("Artist");
    i.albumArtist = t("AlbumArtist");
    i.subtitle = t("Subtitle");
    // The four numbers all differ, so swapping track with disc, or number with total, can't go
    // unnoticed. They don't depend on the mark, and neither do the dates, bpm or the compilation
    // flag.
    i.trackNumber = 4;
    i.totalTracksNumber = 9;
    i.discNumber = 2;
    i.totalDiscsNumber = 3;
    i.date = QStringLiteral("1999");
    i.originalDate = QStringLiteral("1998");
    i.genre = t("Genre");
    i.comment = t("Comment");
    i.titleSort = t("TitleSort");
    i.albumSort = t("AlbumSort");
    i.artistSort = t("ArtistSort");
    i.albumArtistSort = t("AlbumArtistSort");
    i.composerSort = t("ComposerSort");
    i.composer = t("Composer");
    i.lyricist = t("Lyricist");
    i.conductor = t("Conductor");
    i.remixer = t("Remixer");
    i.isrc = t("ISRC");
    i.asin = t("ASIN");
    i.bpm = 133;
    i.copyright = t("Copyright");
    i.encodedBy = t("EncodedBy");
    i.mood = t("Mood");
    i.media = t("Media");
    i.label = t("Label");
    i.catalogNumber = t("Catalog");
    i.barcode = t("Barcode");
    i.releaseCountry = t("Country");
    i.releaseStatus = t("Status");
    i.releaseType = t("Type");
    // Held as text, unlike the numbers above.
    i.isCompilation = QStringLiteral("1");
    return i;
}

inline QByteArray toQByteArray(const std::vector<std::uint8_t>& v)
{
    // This constructor copies the bytes, so the result stays valid after the vector is gone.
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

} // namespace kavio::test

namespace kavio {

// Readable failure messages: every field that is set.
inline void PrintTo(const TagLibItem& item, std::ostream* os)
{
    // Skips a field that isn't set but prints one that is set and empty as name="", so a failure
    // message shows the difference between the two.
    auto text = [&](const char* name, const std::optional<QString>& v) {
        if (v)
            *os << name << "=\"" << v->toStdString() << "\" ";
    };
    auto number = [&](const char* name, const std::optional<int>& v) {
        if (v)
            *os << name << "=" << *v << " ";
    };
    *os << "{ ";
    // The list is kept by hand: a field missing here can make two items unequal while their
    // printed forms look the same.
    text("path", item.path);
    text("title", item.title);
    text("album", item.album);
    text("artist", item.artist);
    text("albumArtist", item.albumArtist);
    text("subtitle", item.subtitle);
    number("trackNumber", item.trackNumber);
    number("totalTracksNumber", item.totalTracksNumber);
    number("discNumber", item.discNumber);
    number("totalDiscsNumber", item.totalDiscsNumber);
    text("date", item.date);
    text("originalDate", item.originalDate);
    text("genre", item.genre);
    text("comment", item.comment);
    text("titleSort", item.titleSort);
    text("albumSort", item.albumSort);
    text("artistSort", item.artistSort);
    text("albumArtistSort", item.albumArtistSort);
    text("composerSort", item.composerSort);
    text("composer", item.composer);
    text("lyricist", item.lyricist);
    text("conductor", item.conductor);
    text("remixer", item.remixer);
    text("isrc", item.isrc);
    text("asin", item.asin);
    number("bpm", item.bpm);
    text("copyright", item.copyright);
    text("encodedBy", item.encodedBy);
    text("mood", item.mood);
    text("media", item.media);
    text("label", item.label);
    text("catalogNumber", item.catalogNumber);
    text("barcode", item.barcode);
    text("releaseCountry", item.releaseCountry);
    text("releaseStatus", item.releaseStatus);
    text("releaseType", item.releaseType);
    text("isCompilation", item.isCompilation);
    number("length", item.length);
    number("bitrate", item.bitrate);
    number("sampleRate", item.sampleRate);
    number("channels", item.channels);
    text("codec", item.codec);
    number("bitsPerSample", item.bitsPerSample);
    if (item.fileSize)
        *os << "fileSize=" << *item.fileSize << " ";
    // Only the size is printed, as the picture's bytes would flood the message. Two different
    // pictures of equal size therefore print alike.
    if (item.albumImageData)
        *os << "albumImageData=" << item.albumImageData->size() << " bytes ";
    *os << "}";
}

} // namespace kavio
