// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchLibrary.h"

#include "medialibrary/MLTracksRepository.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>

namespace kavio::bench {

// KAVIO_BENCH_QUICK=1 (the CI smoke run) shrinks every size a hundredfold.
int scaled(int size)
{
    // Read once, and any value counts, even 0. Being local to the function, it also works when
    // another file calls scaled() during its own static initialisation.
    static const bool quick = std::getenv("KAVIO_BENCH_QUICK") != nullptr;
    // 300 becomes 3, and anything under 200 becomes 1, never 0, because makeTracks() takes
    // remainders by these sizes.
    return quick ? std::max(1, size / 100) : size;
}

// These are filled in at start-up, so another file's static initialiser must not call
// makeTracks(): the sizes could still be 0.
const int libraryTracks = scaled(100000);
const int libraryArtists = scaled(5000);
const int libraryAlbums = scaled(8000);
const int libraryGenres = scaled(300);

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString scratchPath(const QString& name) { return scratch().filePath(name); }

// Paths number from `firstPath` up, so calls meant to give different tracks need ranges that don't
// overlap.
std::vector<MLTrackItem> makeTracks(int count, int firstPath, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    static const char* words[] = {"love", "night", "blue",   "fire",  "dream",  "road",  "heart", "rain",
                                  "gold", "wild",  "summer", "light", "shadow", "river", "stone", "echo"};
    auto word = [&] { return QString::fromLatin1(words[rng() % std::size(words)]); };
    std::vector<MLTrackItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int album = static_cast<int>(rng() % libraryAlbums);
        MLTrackItem item;
        item.filePath = QString("/music/library/%1/%2.mp3").arg(album).arg(firstPath + i);
        item.title = word() + " " + word() + " " + QString::number(i % 97);
        // Derived from the album, so an album has one artist. With 8000 albums and 5000 artists,
        // artists 0 to 2999 get two albums and the others one.
        item.artist = QString("Artist %1").arg(album % libraryArtists);
        item.album = QString("Album %1").arg(album);
        item.genre = QString("Genre %1").arg(rng() % libraryGenres);
        item.mediaType = (i % 3) ? "MP3" : "FLAC";
        // 120 to 419.
        item.duration = 120 + static_cast<int>(rng() % 300);
        item.track = 1 + i % 12;
        item.tracks = 12;
        item.disc = 1;
        item.bitrate = 320;
        item.frequency = 44100;
        item.year = QString::number(1960 + static_cast<int>(rng() % 60));
        items.push_back(std::move(item));
    }
    return items;
}

MLDatabase& library()
{
    static std::unique_ptr<MLDatabase> database = [] {
        // KAVIO_BENCH_LIBRARY=FILE keeps the library there (to open it in the
        // player, or to run again without making it anew); a file already
        // there is used as it is.
        const char* kept = std::getenv("KAVIO_BENCH_LIBRARY");
        // An empty variable counts as unset. Calling scratchPath() here completes the folder
        // object before `database`, so at exit the database closes before its folder is removed.
        const QString path = kept && *kept ? QString::fromLocal8Bit(kept) : scratchPath("library.kmldb");
        // Checked before the database is opened, so it tells of a file left by an earlier run.
        const bool made = kept && *kept && QFileInfo::exists(path);
        auto db = std::make_unique<MLDatabase>(path);
        if (!made)
            db->tracks().saveTracks(makeTracks(libraryTracks, 0, 1), false);
        return db;
    }();
    return *database;
}

} // namespace kavio::bench
